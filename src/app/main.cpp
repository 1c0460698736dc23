// The dorv program: the engine objects, the shared pictures, the main window.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/archives/kxPlugins.h"
#include "engine/collections/kxCollections.h"
#include "engine/program/kxProgram.h"
#include "engine/settings/kxMessages.h"
#include "engine/settings/kxPaths.h"
#include "engine/settings/kxSettings.h"
#include "engine/store/kxMediaTypes.h"
#include "windows/acquisition/frmAddMedia.h"
#include "windows/common/DesktopNotifierQt.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FocusStyleQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/MountWatchQt.h"
#include "windows/common/TextQt.h"
#include "windows/common/TrashFileOperationsQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/explorer/frmMediaViewer.h"
#include "windows/forms/DorvInfo.h"
#include "windows/forms/frmMain.h"
#include "windows/forms/frmProperties.h"
#include "windows/program/ProgramCommandLine.h"
#include "windows/search/InstantSearchPanel.h"
#include "windows/search/frmDuplicates.h"
#include "windows/search/frmMatches.h"
#include "windows/settings/LanguageQt.h"

namespace {

// While the application object connects to the display, a failure Qt treats as fatal (a
// display that cannot be opened, a platform plug-in that is missing) ends the program with
// its message and status 1 instead of an abort and a core dump.
void ExitOnFatal(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::fprintf(stderr, "dorv: %s\n", message.toLocal8Bit().constData());
  if (type == QtFatalMsg) std::_Exit(1);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line first: --help and --version need no display.
  std::vector<std::string> args(argv + 1, argv + argc);
  switch (dorv::StartActionFor(args, [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  })) {
    case dorv::TStartAction::PrintHelp:
      std::fputs(dorv::ProgramUsage().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case dorv::TStartAction::PrintVersion:
      std::fputs(dorv::ProgramVersionLine().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case dorv::TStartAction::NoDisplay:
      std::fputs(dorv::NoDisplayMessage().c_str(), stderr);
      return 1;
    case dorv::TStartAction::Run:
      break;
  }

  QtMessageHandler previousHandler = qInstallMessageHandler(ExitOnFatal);
  QApplication app(argc, argv);
  qInstallMessageHandler(previousHandler);
  QApplication::setApplicationName(QString::fromUtf8(dorv::DorvInfo.ProgramName));
  QApplication::setApplicationDisplayName(QString::fromUtf8(dorv::DorvInfo.ProgramName));
  QApplication::setApplicationVersion(QString::fromUtf8(dorv::DorvInfo.VersionText));
  QApplication::setWindowIcon(dorv::TFormImages::AppIcon());
  // A keyboard focus that shows at a glance, in every window.
  QApplication::setStyle(new dorv::TFocusStyle);
  QApplication::setDesktopFileName(QStringLiteral(DORV_APP_ID));

  dorv::TQtDialogs dialogs;
  std::unique_ptr<dorv::TkxPaths> paths;
  try {
    paths = std::make_unique<dorv::TkxPaths>(dorv::TkxPaths::Resolve(dorv::CurrentPathInputs()));
  } catch (const std::exception& e) {
    dialogs.Error(nullptr, QStringLiteral("Dorv"), dorv::FromCatalogText(e.what()));
    return 1;
  }

  // The objects of the whole run, before any window, in the program object's
  // order; the file type pictures then give the plug-ins their icons.
  dorv::TTrashFileOperations fileOps;
  std::unique_ptr<dorv::TkxProgram> program;
  try {
    program = std::make_unique<dorv::TkxProgram>(paths->DataDir(), &fileOps, paths->PluginsDir());
  } catch (const std::exception& e) {
    dialogs.Error(nullptr, QStringLiteral("Dorv"), dorv::FromCatalogText(e.what()));
    return 1;
  }
  dorv::TkxImages images;
  program->Plugins().AssignImageIndexes([&images](const std::string& dotExtension) {
    QString typeName;
    int index = -1;
    images.FileTypeInfo("x" + dotExtension, false, typeName, index);
    return static_cast<int32_t>(index);
  });
  dorv::TkxSettings settings;
  dorv::TkxMessages messages;
  images.Messages = &messages;  // "File" and "XYZ File" in the chosen language
  dorv::TkxMediaSubTypes subTypes(paths->SubTypesFile());
  dorv::TLanguageManager languages(paths->LanguagesDir());
  dorv::TFormImages formImages;

  int result = 0;
  {
    dorv::TFormMain window(
        {*program, *paths, settings, messages, subTypes, languages, dialogs, formImages});
    dorv::TMediaExplorerContext explorer{*program, images, formImages, settings, dialogs};
    explorer.Plugins = &program->Plugins();
    explorer.Languages = &languages;
    explorer.Messages = &messages;
    window.OpenExplorer = [&](dorv::TkxMedia& media) {
      dorv::ShowMediaExplorer(explorer, media, {}, &window);
    };
    window.OpenProperties = [&](dorv::TkxMedia& media) {
      dorv::TFormProperties properties(program->MediaBase(), dialogs, formImages, &window);
      properties.Archives = &program->Plugins();
      properties.Messages = &messages;
      languages.Register(&properties, QStringLiteral("TFormProperties"),
                         [&properties] { properties.RetranslateUi(); });
      properties.ShowMediaProperties(media);
    };
    dorv::TSearchWindowContext search{*program, images, formImages, messages, settings, dialogs};
    search.Languages = &languages;
    window.OpenSearch = [&](dorv::TkxCatalog& node, const QString& text) {
      dorv::TFormMatches::OpenSearch(search, node, text, &window);
    };
    window.OpenCollection = [&](const dorv::TkxCollection& collection) {
      dorv::TFormMatches::OpenCollection(search, collection, &window);
    };
    window.OpenDuplicates = [&](dorv::TkxCatalog& node) {
      dorv::TFormDuplicates::OpenDuplicates(search, node, &window);
    };
    // The search box answers from the name indexes of every catalog while
    // the user types.
    dorv::TInstantSearchPanel::Install(window, search, program->CatalogsRoot());
    window.OpenAddMedia = [&](dorv::TkxCatCatalog& catalog) {
      dorv::ShowAddMedia(
          {*program, settings, messages, subTypes, dialogs, formImages, &images, &languages},
          catalog, &window);
    };
    // Volumes mounted from now on are told of; without a mount table to
    // watch the program goes on without.
    dorv::TDesktopNotifier notifier;
    std::unique_ptr<dorv::TMountWatchQt> mounts;
    try {
      mounts = std::make_unique<dorv::TMountWatchQt>();
      mounts->MakeInstance();
      window.WatchMounts(*mounts, &notifier);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "dorv: %s\n", e.what());
    }
    window.ShowAsLastTime();
    result = app.exec();
  }  // the window writes the settings as it goes
  return result;
}
