// The dorv program: shows the splash, then the main window.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include "forms/DialogsQt.h"
#include "forms/DorvInfo.h"
#include "forms/FormImages.h"
#include "forms/frmAbout.h"
#include "forms/frmSplash.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(dorv::DorvInfo.ProgramName));
  QApplication::setApplicationVersion(QString::fromUtf8(dorv::DorvInfo.VersionText));
  QApplication::setWindowIcon(dorv::TFormImages::AppIcon());
  QApplication::setDesktopFileName(QStringLiteral("dorv"));

  dorv::TQtDialogs dialogs;
  dorv::TFormLogo splash;

  // Stands in for the main window until it exists.
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Dorv ") + QString::fromUtf8(dorv::DorvInfo.VersionText));
  window.setCentralWidget(new QLabel(QStringLiteral("Dorv"), &window));
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(QStringLiteral("&About..."), [&] {
    dorv::TFormAbout about(dialogs, &window);
    dialogs.Exec(about);
  });
  help->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
  window.resize(800, 600);
  window.show();
  dialogs.Exec(splash);
  return app.exec();
}
