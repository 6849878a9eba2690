#!/usr/bin/env python3
"""Where a shaded camera view's processor time goes, stage by stage.

Runs the viewport shading benchmark's frames of one display mode and
thread count under perf (linux-perf), sorts the samples into the draw's
stages and turns their shares into milliseconds of processor time per
frame (all threads together), from the benchmark's own processor time
per frame:

  transform  each point's pixel
  culling    which objects and facets the view shows: facing, near plane,
             facets that fill no pixel
  strips     sorting the facets into strips of rows, handing strips out
             and waiting for neighbours
  raster     the scan conversion and pixel fill, the buffers' clears
  shading    the facets' colours: material look, lighting, hand-over
  threads    waking and waiting, and the kernel's share (page faults,
             scheduling)

  tools/viewport_profile.py BENCH [--modes 2,3,4] [--threads 1,8] [--seconds 4] [--delay 3000]

BENCH is build/release/bench/bench_viewport_shade_bench (HV_BENCH=ON). The
samples of building the scene are left out of the shares: perf starts
sampling --delay milliseconds after the start, so the frames must run
longer than that (--seconds); a run that leaves no samples of the frames
stops the tool with an error rather than print a row of zeros. The benchmark's
frames draw what is already prepared; the view's preparation before each
draw (planes, and the corner normals in mode 4) is timed apart, by its own
benchmark row, and shown as `prepare`, with the whole frame (`frame`,
preparation and draw) beside it.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

STAGES = [
    ('scene', r'shade_scene::|EnsureScene|BuildGlScene|__sin|__cos|sincos|_dl_|__static_init|sysmalloc|__brk|malloc|cfree|_int_free'),
    ('transform', r'ProjectShadedPoints|ProjectCameraPoint|CameraViewOf'),
    ('culling', r'CameraViewShowsObject|ShadedObjectDrawn|CameraFacetRows|CameraRows|CameraFacetStrips|CameraStripsOf|'
                r'ShadeCamera<|ShadeCameraFacet|FillsNothing|'
                r'CullFacet|FacetCull|FrontFacets'),
    ('strips', r'SortChunks|ShadeStrips|RunStripJob|WaitForNeighbours|StripFacets|ListStrip|sched_yield|ShadeJobRange|SwitchToRun|'
               r'PrepareObject|RunOf|TakeFacets'),
    ('raster', r'FillRows|ScanCamera|FillProjectedCameraPolygon|FillTriangle|FillSmall|ClearRows|ClearColour|ClearDepth|memset|memmove|memcpy|'
               r'DrawViewportBackground|RasterFill'),
    ('shading', r'ShadePlainCameraFacet|Light|FacetLook|SetPlainTransparency|SetFacetColour|SetFacetLook|CornerColours|ShadeFacetColours'),
    ('threads', r'WorkerBody|RunOnAllThreads|WaitWhile|syscall|futex|RunRangesOnShadingThreads|TakeRangePieces'),
]
ORDER = ['transform', 'culling', 'strips', 'raster', 'shading', 'threads', 'other']


def stage(kind, symbol):
    if kind == 'k':
        return 'threads'
    for name, pattern in STAGES:
        if re.search(pattern, symbol):
            return name
    return 'other'


def shares(data):
    out = subprocess.run(['perf', 'report', '-i', data, '--no-children', '--sort', 'symbol', '-g', 'none', '--stdio'],
                         capture_output=True, text=True).stdout
    counts = {}
    for line in out.splitlines():
        m = re.match(r'\s*([\d.]+)%\s+\[(.)\]\s+(.*?)\s*(-\s+-\s*)?$', line)
        if m:
            name = stage(m.group(2), m.group(3))
            counts[name] = counts.get(name, 0.0) + float(m.group(1))
    counts.pop('scene', None)
    total = sum(counts.values())
    return {k: v / total for k, v in counts.items()} if total > 0 else {}


def preparation(bench, mode, threads, seconds, tmp):
    """Processor time per frame of the view's preparation for a display mode
    (the flat modes prepare alike, as mode 3)."""
    result = os.path.join(tmp, 'prepare.json')
    name = f'^ViewPreparation/mode:{max(int(mode), 3)}/threads:{threads}/'
    subprocess.run([bench, f'--benchmark_filter={name}', f'--benchmark_min_time={seconds}', f'--benchmark_out={result}',
                    '--benchmark_out_format=json'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(result) as f:
        runs = [b for b in json.load(f)['benchmarks'] if b.get('run_type') == 'iteration']
    return runs[0]['cpu_ms'] if runs else 0.0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('bench')
    parser.add_argument('--modes', default='2,3,4')
    parser.add_argument('--threads', default='1,8')
    parser.add_argument('--seconds', default='4')
    parser.add_argument('--delay', default='3000', help='milliseconds before perf samples (the scene is being built)')
    args = parser.parse_args()
    print(f"{'mode':>4s} {'thr':>3s} {'cpu/frame':>9s}  " + ' '.join(f'{s:>9s}' for s in ORDER + ['prepare', 'frame']))
    for mode in args.modes.split(','):
        for threads in args.threads.split(','):
            with tempfile.TemporaryDirectory() as tmp:
                data = os.path.join(tmp, 'perf.data')
                result = os.path.join(tmp, 'out.json')
                name = f'^SoftwareShade/mode:{mode}/threads:{threads}/'
                subprocess.run(['perf', 'record', '-D', args.delay, '-F', '1999', '-o', data, args.bench, f'--benchmark_filter={name}',
                                f'--benchmark_min_time={args.seconds}', f'--benchmark_out={result}',
                                '--benchmark_out_format=json'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               check=True)
                with open(result) as f:
                    runs = [b for b in json.load(f)['benchmarks'] if b.get('run_type') == 'iteration']
                if not runs:
                    print(f'{mode:>4s} {threads:>3s} no run', file=sys.stderr)
                    continue
                cpu = runs[0]['cpu_ms']
                part = shares(data)
                if not part:
                    sys.exit(f'mode {mode}, {threads} threads: no samples of the frames; the run ended within the '
                             f'{args.delay} ms delay (give more --seconds or less --delay)')
                prepare = preparation(args.bench, mode, threads, args.seconds, tmp)
                print(f'{mode:>4s} {threads:>3s} {cpu:7.1f}ms  ' +
                      ' '.join(f'{cpu * part.get(s, 0):7.1f}ms' for s in ORDER) +
                      f' {prepare:7.1f}ms {cpu + prepare:7.1f}ms')


if __name__ == '__main__':
    main()
