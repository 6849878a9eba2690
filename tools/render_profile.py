#!/usr/bin/env python3
"""Where a render's time goes as the mesh grows.

Records one whole render of the mesh sweep benchmark's scene per mesh size
with perf (linux-perf) and sorts the samples into the tracer's parts: the
set-up (trees, planes and normals, projection), the primary walk, shadow
rays, the secondary walk, facet tests, analytic objects, shading, memory
fills and the kernel, over all threads and on the main thread alone.

  tools/render_profile.py BENCH [--sizes 50000,200000,1000000,4000000]
                                [--threads 8] [--setup-only]

BENCH is build/<release tree>/bench/bench_mesh_sweep_bench. The percentages
are shares of the processor samples of the whole process.
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile

cats=[('scene build (benchmark)',r'DisplacedMesh|AddObject|SphereMesh|CornerNormals|__sin|__cos|sincos|atan2|acos|GiveMaterial|BuildScene'),
('set-up: trees',r'SplitSpaceNode|SplitScreenNode|SplitScreenTreeNode|FitSpaceChild|FitScreenChild|ClassifySpace|ClassifyScreen|FacetRange|ScreenRange|GroupListIntoRuns|GroupEntriesIntoRuns|BoxOfFacet|FillFacetSpheres|PrepareFacetMailboxes|ChunkBall|ChunkNode|BuildSpaceFaceTree|BuildScreenFaceTree|JoinSubtrees|nth_element|__introselect|__insertion_sort|__unguarded|CentroidOnAxis'),
('set-up: planes, normals',r'JoinCorners|JoinPointFacets|PrepareFacet|PrepareLargeObject|PrepareObjectsParallel|ComputeFacePlane|SortCorners|AddToCorner|PrepareFacets'),
('set-up: projection, balls, other',r'LoadFacet|ProjectPolygon|ClipAgainstCone|ProjectFacetRange|ProjectScreenFacets|TightScreenRect|StoreScreenRect|ComputeFaceCentroid|PrepareSceneForRender|SizeRenderFacetArrays|TransformSceneToCamera|TransformSceneToWorld|MovePoints|BuildObjectCellGrids|BuildFaceCellMasks|UpdateDerivedGeometry|ComputeObjectBox|FreeRenderTrees|FreeSpaceTreeNode|FreeScreenTreeNode'),
('primary walk (screen tree)',r'WalkScreenFaceTree|CastPrimaryRay|PrimaryRayDirection|ScreenRow'),
('shadow rays',r'Shadow'),
('secondary walk (world tree, cells)',r'WalkSpaceTree|ForEachSpaceNodeFacet|RunsMetMask|RayMeetsBallsMask|RunFacetsMetMask|VisitSmallRun|CrossPlane|IntersectRayObjectBox|IntersectRayBoundingSphere|MarkRayCells|IntersectRayBoxFace|IntersectAllObjects|CastSecondary|Secondary'),
('facet tests',r'AcceptFacet|IntersectCandidate|FacetCornerWeights|TestFace|IntersectFace|OfferHit|FaceHit'),
('analytic objects',r'IntersectSphere|IntersectPrimitive|IntersectObject|Cylinder|Disc'),
('shading',r'HighlightTerm|FillBlock|BandPixel|EvaluateVolumePatterns|RenderWorkerThread|Shade|EvaluateHitMaterial|EvaluateVolumeLayer|PointLight|pow|exp|log|TraceRay|AntiAlias|Supersample|Light|Material|Fresnel|Refract|Reflect|sqrt|Background'),
('memory fill (memset, memmove)',r'memset|memmove|memcpy'),('kernel (page faults, threads)',r'.'),]


def category(kind, symbol):
    if kind == 'k':
        return 'kernel (page faults, threads)'
    for name, pattern in cats[:-1]:
        if re.search(pattern, symbol):
            return name
    return 'other'


def table(data):
    out = subprocess.run(['perf', 'report', '-i', data, '--no-children', '--sort', 'pid,symbol', '-g', 'none',
                          '--stdio'], capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        m = re.match(r'\s*([\d.]+)%\s+(\d+):\S+\s+\[(.)\]\s+(.*?)\s*(-\s+-\s*)?$', line)
        if m:
            rows.append((float(m.group(1)), int(m.group(2)), m.group(3), m.group(4)))
    if not rows:
        return 'no samples'
    main = min(pid for _, pid, _, _ in rows)
    every, alone = collections.Counter(), collections.Counter()
    for share, pid, kind, symbol in rows:
        name = category(kind, symbol)
        every[name] += share
        if pid == main:
            alone[name] += share
    lines = [f"{'part':38s} {'all threads':>11s} {'main thread':>11s}"]
    for name in [c[0] for c in cats] + ['other']:
        if every[name] > 0.05:
            lines.append(f'{name:38s} {every[name]:10.1f}% {alone[name]:10.1f}%')
    lines.append(f"{'total':38s} {sum(every.values()):10.1f}% {sum(alone.values()):10.1f}%")
    return '\n'.join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('bench')
    parser.add_argument('--sizes', default='50000,200000,1000000,4000000')
    parser.add_argument('--threads', default='8')
    parser.add_argument('--setup-only', action='store_true')
    args = parser.parse_args()
    env = dict(os.environ)
    if args.setup_only:
        env['HV_SWEEP_SETUP_ONLY'] = '1'
    with tempfile.TemporaryDirectory() as folder:
        for size in args.sizes.split(','):
            data = os.path.join(folder, f'render_{size}.data')
            child = subprocess.run(['perf', 'record', '-q', '-F', '499', '-o', data, args.bench, '--child', size,
                                    args.threads, '1280', '720'], capture_output=True, text=True, env=env)
            figures = [line for line in child.stdout.splitlines() if line.strip()]
            print(f'== {size} facets, {args.threads} threads: set-up, trace, whole render in seconds, '
                  f'then processor seconds: {figures[-1] if figures else "(no figures)"}')
            print(table(data))
            sys.stdout.flush()


if __name__ == '__main__':
    main()
