// The start-up benchmark's peer: a bare Qt 6 window, maximised as the main
// window is and with a title, and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(" Halvestra  -  untitled");
  window.showMaximized();
  return application.exec();
}
