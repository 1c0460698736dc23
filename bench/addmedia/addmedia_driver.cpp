// Adds one media from the program's add-media dialog, with nobody at the
// keyboard: the folder ROOT is typed into the other-drive box, the media is
// named, Add is pressed and the success question answered No.
//
//   addmedia_driver DATA PLUGINS CATALOG ROOT
//
// CATALOG is a catalog path below "Catalogs" that must exist ("GuiBench").
// Prints, one per line: the time the add took (from pressing Add to the
// success question), how often the progress labels changed and the longest
// time between two changes. Exit status 1 when the add failed.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaTypes.h"
#include "windows/acquisition/frmAddMedia.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/TextQt.h"

namespace {

using namespace dorv;

class TDriverDialogs final : public IDialogs {
 public:
  std::function<int(QDialog&)> OnExec;
  QElapsedTimer* clock = nullptr;
  qint64 successAt = -1;
  QString error;

  TAnswer Message(QWidget*, TMessageKind kind, const QString&, const QString& text,
                  TMessageButtons buttons) override {
    if (kind == TMessageKind::Error) error = text;
    if (buttons == TMessageButtons::YesNo) {
      if (kind == TMessageKind::Information && successAt < 0) successAt = clock->elapsed();
      return TAnswer::No;
    }
    return TAnswer::Ok;
  }
  int Exec(QDialog& dialog) override { return OnExec ? OnExec(dialog) : QDialog::Rejected; }
  bool OpenUrl(const QUrl&) override { return false; }
  QString ExistingDirectory(QWidget*, const QString&, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return {};
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: addmedia_driver DATA PLUGINS CATALOG ROOT\n");
    return 2;
  }
  const std::string data = argv[1], plugins = argv[2], catalogName = argv[3], root = argv[4];
  TkxProgram program(data, nullptr, plugins);
  program.CatalogsRoot().LoadCatalogFromDisk();
  auto* catalog = dynamic_cast<TkxCatCatalog*>(
      program.CatalogsRoot().FindByPathName("Catalogs\\" + catalogName));
  if (catalog == nullptr) {
    std::fprintf(stderr, "no catalog %s\n", catalogName.c_str());
    return 2;
  }
  program.ActiveCatalogSource().SetActiveCatalog(*catalog);
  TkxSettings settings;
  TkxMessages messages;
  TkxMediaSubTypes subTypes(data + "/Dorv.mdt");
  subTypes.Open();
  TFormImages images;
  TDriverDialogs dialogs;
  QElapsedTimer clock;
  dialogs.clock = &clock;
  qint64 pressedAt = 0;
  int changes = 0;
  qint64 gap = 0;
  dialogs.OnExec = [&](QDialog& dialog) {
    auto& d = static_cast<TFormAddMedia&>(dialog);
    dialog.show();
    QCoreApplication::processEvents();
    d.edtOutraUnidade->setText(FromCatalogText(root));
    emit d.edtOutraUnidade->returnPressed();
    d.txtMediaName->setText(QStringLiteral("GuiBench"));
    clock.start();
    pressedAt = clock.elapsed();
    d.cmdAdd->click();
    changes = d.AddingMedia().LabelChanges();
    gap = d.AddingMedia().LongestLabelGap();
    return int(QDialog::Accepted);
  };
  ShowAddMedia({program, settings, messages, subTypes, dialogs, images, nullptr, nullptr, {}},
               *catalog, nullptr);
  if (dialogs.successAt < 0) {
    std::fprintf(stderr, "add failed: %s\n", dialogs.error.toLocal8Bit().constData());
    return 1;
  }
  std::printf("add_seconds %.3f\n", double(dialogs.successAt - pressedAt) / 1000.0);
  std::printf("label_changes %d\n", changes);
  std::printf("longest_gap_ms %lld\n", static_cast<long long>(gap));
  return 0;
}
