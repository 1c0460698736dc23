// The add-media dialog driven over a temporary data directory and a fixture
// volume root whose mount points are temporary folders: validation, name
// proposals, the comment picker, adding a tree with archives through the main
// window, and cancelling a walk.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CatalogChecks.h"
#include "CatalogWriter.h"
#include "Clicks.h"
#include "FakeVolumeRoot.h"
#include "LoopVolume.h"
#include "MainWindowFixture.h"
#include "Screenshots.h"
#include "engine/acquisition/kxScanner.h"
#include "engine/facts/kxFactsStore.h"
#include "engine/hashes/kxHashStore.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxMediaBase.h"
#include "windows/acquisition/frmAddMedia.h"
#include "windows/acquisition/frmAddingMedia.h"
#include "windows/acquisition/frmSelectComments.h"
#include "windows/archives/frmPlugins.h"
#include "windows/common/TextQt.h"
#include "windows/common/kxImagesQt.h"
#include "windows/forms/MediaListModelQt.h"

using namespace dorv;
using namespace dorv::test;
namespace fs = std::filesystem;

namespace {

// The folders below /dev that are mount points an add of /dev meets: the
// first mount point on each path, as this machine's mount table has them
// (a container or a chroot has other ones than a desktop, or none).
std::vector<std::string> MountedFoldersBelowDev() {
  // An unreadable mount table is no error here: the loop body then never runs, the list stays
  // empty, and the caller expects the add to name no mount points.
  std::vector<std::string> points;
  std::ifstream in("/proc/self/mountinfo");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string id, parent, device, root, escaped, point;
    // The first five blank-separated fields of a mountinfo line are the mount id, the parent id,
    // the device numbers, the root within the filesystem and the mount point. Only the fifth is
    // used. Reading it with >> is enough, because a blank within a path is written as an escape.
    fields >> id >> parent >> device >> root >> escaped;
    for (size_t i = 0; i < escaped.size(); ++i) {  // "\040" is a blank, and so on
      // A backslash and three octal digits become one byte: "\040" is read in base 8 as 32, a
      // blank. Here i moves on to the last digit and the loop's ++i steps over it. A backslash
      // with fewer than three characters after it is copied as it stands.
      if (escaped[i] == '\\' && i + 3 < escaped.size()) {
        point += char(std::stoi(escaped.substr(i + 1, 3), nullptr, 8));
        i += 3;
      } else {
        point += escaped[i];
      }
    }
    // With an error_code, is_directory answers false instead of throwing for a path that cannot be
    // examined. Mount points that are files are left out too, and so is /dev itself, since the
    // prefix asked for ends in a slash.
    std::error_code ec;
    if (point.rfind("/dev/", 0) == 0 && fs::is_directory(point, ec)) points.push_back(point);
  }
  // unique removes neighbouring duplicates only, so the sort has to come first. One path can stand
  // in the table twice when something is mounted over an older mount.
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  std::vector<std::string> first;
  for (const std::string& p : points) {
    // A path is dropped when it begins with the last kept one plus a slash. After /dev/shm, the
    // path /dev/shm/x goes but /dev/shm2 stays; without the added slash both would go.
    if (first.empty() || p.rfind(first.back() + "/", 0) != 0) first.push_back(p);
  }
  return first;
}

// Two volumes: "disk" (ext4, no label) and "stick" (vfat, label MY STICK,
// serial 1a2b-3c4d). ListVolumes sorts by mount point, so "stick" is the
// last row of the drive list.
struct TVolumes : FakeVolumeRoot {
  TempDir dir;
  std::string disk, stick;
  TVolumes() {
    // Symbolic links in the temporary path are resolved once, here, as a mount table names real
    // paths. disk and stick both start from this spelling, and the tests compare the dialog's
    // drive with them as plain strings.
    const std::string base = fs::canonical(dir.Path()).string();
    disk = base + "/mnt/disk";
    stick = base + "/mnt/stick";
    fs::create_directories(disk);
    fs::create_directories(stick);
    // The proc and dev entries are given as relative paths for the fixture tree, while the mount
    // points named in them are full paths to folders beside sys-root, not below it.
    root.Root = base + "/sys-root";
    Put("proc/self/mountinfo", MountLine(30, "8:2", disk, "ext4", "/dev/sda2") +
                                   MountLine(31, "8:17", stick, "vfat", "/dev/sdb1"));
    // Link names below /dev/disk/by-label write a blank as \x20, so this one stands for the label
    // MY STICK. Both links lead to sdb1, the device on the stick's mount line; sda2 has no link,
    // which leaves the disk without a label.
    Link("dev/disk/by-label/MY\\x20STICK", "../../sdb1");
    Link("dev/disk/by-uuid/1A2B-3C4D", "../../sdb1");
  }
  // A small tree with a ZIP in a folder and a RAR at the root.
  void FillStick() {
    // This makes docs as well as docs/empty. Together with the three files below, an add meets 3
    // files and 2 folders; addsTreeWithArchivesAndSelectsIt checks these figures and the archive
    // contents, so a change to the tree must be carried over there.
    fs::create_directories(stick + "/docs/empty");
    WriteFile(stick + "/docs/readme.txt", "hello\n");
    fs::copy_file(ArchiveFixture("test_read_format_zip.zip"), stick + "/docs/pack.zip");
    fs::copy_file(ArchiveFixture("test_read_format_rar.rar"), stick + "/a.rar");
  }
};

// The main window over a data directory with the catalogs given, and the
// add-media command wired to the real dialog over the fixture volumes.
struct TEnv {
  // Declared ahead of the window fixture and so destroyed after it: the volume fixture is still
  // there while the window is taken down.
  TVolumes volumes;
  TMainWindowFixture f;
  TkxImages fileImages;
  std::function<void(TFormAddMedia&)> script;  // run while the dialog is "shown"
  // Handed back as the dialog's result code once the script has run; -1 is neither
  // QDialog::Accepted nor QDialog::Rejected.
  int result = -1;

  // The language and the catalogs are written to the data directory before Start, so the window
  // opens over them. Each catalog named gets the same medias. The default 1033 is English; the
  // tests also use 1031 for German and 1046 for Portuguese.
  explicit TEnv(const std::vector<std::string>& catalogs, const std::vector<TestMedia>& medias = {},
                int language = 1033) {
    f.WriteLanguageSetting(language);
    for (const std::string& c : catalogs) WriteCatalog(f.Data("Catalogs/" + c), medias);
    f.Start();
    // The hook queues its script before ShowAddMedia, because the dialog is shown within that
    // call. Both lambdas keep the this pointer, so a TEnv must stay where it was built and not be
    // copied or moved.
    f.Form().OpenAddMedia = [this](TkxCatCatalog& catalog) {
      f.dialogs_.DialogScripts.push_front([this](QDialog& dialog) {
        // The cast is unchecked and relies on the dialog that takes this script being the
        // add-media dialog.
        auto& form = static_cast<TFormAddMedia&>(dialog);
        if (script) script(form);
        return result;
      });
      ShowAddMedia(Context(), catalog, &f.Form());
    };
  }
  // The initialisers go by position and must keep the order of the struct's members.
  // missingZipPluginWarns builds a second context in the same order, with null for the two
  // pointers.
  TFormAddMediaContext Context() {
    return {*f.program_, f.settings_, f.messages_,        *f.subTypes_, f.dialogs_,
            f.images_,   &fileImages, f.languages_.get(), volumes.root};
  }
  // Selects the catalog and runs "Add Media..." with the script.
  void AddMedia(const std::string& catalog, std::function<void(TFormAddMedia&)> s) {
    // The catalog is selected first because the command acts on the selection. The scripts passed
    // in hold references to the caller's local variables; that works because they run inside
    // trigger() and are dropped right after it.
    f.Select("Catalogs\\" + catalog);
    script = std::move(s);
    f.Form().acAddMEdia->trigger();
    script = nullptr;
  }
  // Tests compare a reading taken before an add with one taken after it, to show that a refused or
  // cancelled add left the catalog as it was.
  CatalogFiles Files(const std::string& catalog) {
    return ReadCatalogFiles(f.Data("Catalogs/" + catalog));
  }
  // Needs at least one message to have been shown, since back() of an empty list is undefined.
  const TShownMessage& Last() { return f.dialogs_.Messages.back(); }
};

// Both cancel tests compare this text whole, so the \r\n pairs and the blank before the question
// mark count.
const QString kCancelQuestion = QStringLiteral(
    "Are you sure you want to cancel adding this media ?\r\n\r\n"
    "Note: if You Cancel, this media will not be catalogued.");

// Where a user clicks a check box: on its box (its widget may be wider than
// the box and the text, and a click beside them does nothing).
QPoint BoxOf(const QCheckBox& box) { return {8, box.height() / 2}; }

// Clears the two fields that may differ between two adds of the same tree, so that operator== can
// compare all the rest. The record is taken by value and the caller's own stays unchanged.
MediaRecord Normalised(MediaRecord r) {
  r.DateAdded = 0;
  r.FreeBytes = 0;
  return r;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data is no test itself but fills the
// table for the slot of the same name, which then runs once per row. The test slots each build
// their own TEnv, so no settings, catalogs or queued answers pass from one to the next.
class TestAddMedia : public QObject {
  Q_OBJECT

 private slots:
  // Shows the order of the checks: name, type, drive, duplicate name. From the second step on the
  // name is disk1, which clashes with DISK1, yet the type and the drive are complained of first.
  // Each step mends the fault just reported and leaves the later ones in place.
  void validationMessagesInOrder() {
    TestMedia existing{"DISK1"};
    existing.root = {FileLine("a.txt", 1)};
    TEnv env({"Home"}, {existing});
    const CatalogFiles before = env.Files("Home");
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // Clicks Add and checks that exactly one message came of it, so that Last() afterwards is
      // the reply to this click. A failed QCOMPARE records the failure and returns from this
      // lambda alone, not from the test.
      auto add = [&] {
        const size_t count = env.f.dialogs_.Messages.size();
        d.cmdAdd->click();
        QCOMPARE(env.f.dialogs_.Messages.size(), count + 1);
      };
      d.txtMediaName->clear();
      add();
      QCOMPARE(env.Last().Kind, TMessageKind::Warning);
      QCOMPARE(env.Last().Text, QStringLiteral("You must type a media name !"));

      d.txtMediaName->setText(QStringLiteral("disk1"));
      d.txtMediaType->clear();
      add();
      QCOMPARE(env.Last().Kind, TMessageKind::Warning);
      QCOMPARE(env.Last().Text, QStringLiteral("You must select or fill in a media type !"));

      // Puts the text together again from the chosen type and sub-type after the clear() above;
      // otherwise the next click would be refused for the type once more.
      d.cboSubTypesChange();  // the type text again
      QCOMPARE(d.txtMediaType->text(), QStringLiteral("CD-ROM - CD-R"));
      // A volume of the list that has gone away since.
      ClickItem(*d.List1, d.List1->topLevelItem(0));
      QCOMPARE(d.CurrentDrive(), env.volumes.disk);
      // fs::remove deletes a folder only when it is empty, which this one is, as nothing has been
      // written to it. The list is not read again, so its row still names the folder.
      fs::remove(env.volumes.disk);
      add();
      QCOMPARE(env.Last().Kind, TMessageKind::Error);
      QCOMPARE(env.Last().Text, FromCatalogText("Drive " + env.volumes.disk + ": not ready."));

      // The name is compared ignoring case.
      ClickItem(*d.List1, d.List1->topLevelItem(1));
      add();
      QCOMPARE(env.Last().Kind, TMessageKind::Warning);
      QCOMPARE(env.Last().Text, QStringLiteral("Media disk1 already exists. "));

      // The "Sub-Type" label starts nothing.
      const size_t count = env.f.dialogs_.Messages.size();
      QTest::mouseClick(d.lblSubType, Qt::LeftButton);
      QCOMPARE(env.f.dialogs_.Messages.size(), count);
      QCOMPARE(d.AddedCount(), 0);
    });
    // Compared after the dialog has closed, so that anything written on closing would show up as
    // well.
    QVERIFY(env.Files("Home") == before);
  }

  void driveKindsInTheChosenLanguage() {
    TEnv env({"Home"}, {}, 1031);
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // Row 0 is the disk volume, as /mnt/disk sorts ahead of /mnt/stick, and column 1 holds the
      // kind of volume.
      QCOMPARE(d.List1->topLevelItem(0)->text(1), QString::fromUtf8("Lokaler Datentr\u00e4ger"));
    });
  }

  // Goes through one dialog from the proposed volume to a typed folder. The steps build on each
  // other: a folder that cannot be read keeps the former drive, a good one replaces it, and the
  // message count taken before the first mistake is used for the later ones too.
  void otherDriveBoxAndAddCaption() {
    TEnv env({"Home"});
    TempDir folder;
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // First start (LastDrive "-"): the last volume of the list.
      QCOMPARE(d.List1->topLevelItemCount(), 2);
      QCOMPARE(d.CurrentDrive(), env.volumes.stick);
      // The caption names the volume (shortened in the middle when long).
      QVERIFY(d.cmdAdd->text().startsWith(QStringLiteral("&Add from drive /")));
      // Only the two ends of the caption are compared, since the length of the temporary path
      // decides what happens to its middle. The tooltip carries the path in full.
      QVERIFY(d.cmdAdd->text().endsWith(QStringLiteral("/stick")));
      QCOMPARE(d.cmdAdd->toolTip(), FromCatalogText(env.volumes.stick));
      QCOMPARE(d.List1->topLevelItem(1)->text(0),
               FromCatalogText("MY STICK (" + env.volumes.stick + ")"));
      // The link below by-uuid has the serial number in capitals, 1A2B-3C4D; the list shows it in
      // small letters.
      QCOMPARE(d.List1->topLevelItem(1)->text(3), QStringLiteral("1a2b-3c4d"));
      QCOMPARE(d.List1->topLevelItem(1)->text(4), FromCatalogText(env.volumes.stick));
      // isVisible is also false for any child of a dialog that is not on the screen, so it proves
      // little alone. isHidden tells that the label itself has been hidden.
      QVERIFY(!d.lblPluginWarning->isVisible() && d.lblPluginWarning->isHidden());

      const size_t count = env.f.dialogs_.Messages.size();
      d.edtOutraUnidade->setText(FromCatalogText(folder.Path() + "/missing"));
      QTest::keyClick(d.edtOutraUnidade, Qt::Key_Return);
      QCOMPARE(env.f.dialogs_.Messages.size(), count + 1);
      QCOMPARE(env.Last().Kind, TMessageKind::Error);
      QCOMPARE(env.Last().Text,
               QStringLiteral("Invalid drive: %1 is not a folder that can be read.")
                   .arg(FromCatalogText(folder.Path() + "/missing")));
      QCOMPARE(d.CurrentDrive(), env.volumes.stick);  // kept

      // Half typed: going to another window says nothing; going to another
      // control of the dialog checks it.
      d.show();
      QApplication::setActiveWindow(&d);
      // A control gets the keyboard focus only in an active window, so activation is waited for at
      // each change of window; the focus checks below would otherwise depend on timing.
      QVERIFY(QTest::qWaitForWindowActive(&d));
      d.edtOutraUnidade->setFocus();
      d.edtOutraUnidade->setText(QStringLiteral("/mn"));
      QWidget other;
      other.show();
      QApplication::setActiveWindow(&other);
      QVERIFY(QTest::qWaitForWindowActive(&other));
      // Still the one message from before. Qt gives a focus loss through a change of window the
      // reason ActiveWindowFocusReason and one through the Tab key another, so the two cases can
      // be told apart.
      QCOMPARE(env.f.dialogs_.Messages.size(), count + 1);
      QApplication::setActiveWindow(&d);
      QVERIFY(QTest::qWaitForWindowActive(&d));
      QVERIFY(d.edtOutraUnidade->hasFocus());
      QTest::keyClick(d.edtOutraUnidade, Qt::Key_Tab);
      QCOMPARE(env.f.dialogs_.Messages.size(), count + 2);
      QCOMPARE(env.Last().Kind, TMessageKind::Error);
      QCOMPARE(d.CurrentDrive(), env.volumes.stick);

      // The slash at the end is not kept: the drive becomes the bare folder path. A typed folder
      // also takes the place of the list's choice, which is why no row stays selected below.
      d.edtOutraUnidade->setText(FromCatalogText(folder.Path() + "/"));
      QTest::keyClick(d.edtOutraUnidade, Qt::Key_Return);
      QCOMPARE(d.CurrentDrive(), folder.Path());
      QVERIFY(d.List1->selectedItems().isEmpty());
      QCOMPARE(d.cmdAdd->toolTip(), FromCatalogText(folder.Path()));

      // Plug-ins: the button follows the box; the list shows the enabled ones.
      d.chkPlugins->click();
      // The box starts ticked, so the first click switches the plug-ins off and the second
      // switches them on again.
      QVERIFY(!d.btnPlugins->isEnabled());
      d.chkPlugins->click();
      QVERIFY(d.btnPlugins->isEnabled());
      QStringList exts;
      bool familyWasOn = false;
      // Queued before btnPlugins is clicked, because the plug-in dialog opens within that click.
      // When click() returns, the script has filled exts and familyWasOn.
      env.f.dialogs_.DialogScripts.push_front([&](QDialog& w) {
        auto* rows = w.findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        // Without a ListView1 the loop is skipped and exts stays empty, which the comparison after
        // the dialog then reports.
        for (int i = 0; rows && i < rows->topLevelItemCount(); ++i)
          exts << rows->topLevelItem(i)->text(0);
        SaveScreenshot(w, QStringLiteral("archive_plugins"));
        // A family of archive kinds is switched off by its box.
        auto* zipFamily = w.findChild<QCheckBox*>(QStringLiteral("chkFamilyZipFamily"));
        familyWasOn = zipFamily != nullptr && zipFamily->isChecked();
        if (zipFamily != nullptr) zipFamily->click();
        return int(QDialog::Accepted);
      });
      d.btnPlugins->click();
      // Sorting makes the comparison independent of the order of the rows in the dialog; the
      // expected list is in alphabetical order.
      exts.sort();
      // One row per plug-in, naming every extension it serves.
      QCOMPARE(exts, (QStringList{QStringLiteral("7Z"), QStringLiteral("CAB"),
                                  QStringLiteral("ISO"), QStringLiteral("RAR"),
                                  QStringLiteral("TAR, TGZ, TBZ2, TBZ, TXZ, TZST, TLZ4, TAZ, GZ, "
                                                 "BZ2, XZ, ZST, LZ4, DEB, RPM"),
                                  QStringLiteral("ZIP, Z01, JAR, WAR, EAR, APK, WHL, EPUB, CBZ, "
                                                 "ODT, ODS, ODP, ODG, DOCX, XLSX, PPTX")}));
      QVERIFY(familyWasOn);
      // ZIP and JAR are served by the same plug-in, yet switching the family off takes out lib.jar
      // and leaves lib.zip an archive. The change holds at once, in the program's plug-ins as well
      // as in the settings.
      QVERIFY(!env.f.program_->Plugins().IsArchiveFile("lib.jar"));
      QVERIFY(env.f.program_->Plugins().IsArchiveFile("lib.zip"));
      QCOMPARE(env.f.settings_.ArchiveFamiliesOff, std::string("ZipFamily"));
      env.f.program_->Plugins().SetFamilyEnabled("ZipFamily", true);
    });
    // Closing remembers the volume.
    QCOMPARE(env.f.settings_.LastDrive, folder.Path());
  }

  // A remembered drive that is only a folder now (an unmounted /mnt/cdrom)
  // is not ready; a folder typed for this add is. Folders that are other
  // mounts' mount points are named when the add ends.
  void rememberedDriveNeedsAMountAndMountPointsAreNamed() {
    TEnv env({"Home"});
    // A sibling of the disk and stick folders that has no line in the fixture's mount table: it
    // exists but nothing is mounted on it.
    const std::string cdrom = fs::path(env.volumes.disk).parent_path().string() + "/cdrom";
    fs::create_directories(cdrom);
    // Set before the dialog opens, as the dialog takes its first drive from this setting.
    env.f.settings_.LastDrive = cdrom;
    // Read from the real mount table and not from the fixture's, because the /dev added below is
    // the machine's own.
    const std::vector<std::string> mountsBelowDev = MountedFoldersBelowDev();
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      QCOMPARE(d.CurrentDrive(), cdrom);
      d.cmdAdd->click();
      QCOMPARE(env.Last().Kind, TMessageKind::Error);
      QCOMPARE(env.Last().Text, FromCatalogText("Drive " + cdrom + ": not ready."));
      QCOMPARE(d.AddedCount(), 0);

      d.edtOutraUnidade->setText(QStringLiteral("/dev"));
      QTest::keyClick(d.edtOutraUnidade, Qt::Key_Return);
      d.chkDirsOnly->click();
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
      QCOMPARE(env.Last().Kind, TMessageKind::Information);
      const QString named = QStringLiteral(
          "These folders are mount points of other volumes; they were "
          "catalogued empty:");
      // Both outcomes are right, depending on the machine. Without mounts below /dev the paragraph
      // must be missing altogether; with them, its heading must be followed by each mount point at
      // the start of a line.
      if (mountsBelowDev.empty()) {
        QVERIFY(!env.Last().Text.contains(named));
      } else {
        QVERIFY(env.Last().Text.contains(named + QStringLiteral("\n")));
        for (const std::string& point : mountsBelowDev)
          QVERIFY2(env.Last().Text.contains(QStringLiteral("\n") + QString::fromStdString(point)),
                   point.c_str());
      }
    });
  }

  // The dialog is built by hand here, over a second program whose plug-in folder is empty, because
  // the program behind the main window does have plug-ins. The rest of the context is borrowed
  // from env.
  void missingZipPluginWarns() {
    TEnv env({"Home"});
    TempDir noPlugins;
    TkxProgram program(env.f.DataDir(), nullptr, noPlugins.Path());
    TFormAddMediaContext context = env.Context();
    TFormAddMediaContext bare{program,          context.Settings, context.Messages,
                              context.SubTypes, context.Dialogs,  context.Images,
                              nullptr,          nullptr,          context.Volumes};
    // The cast gives null both when the path is not found and when it names something other than a
    // catalog. QVERIFY ends the test in either case, before the pointer is dereferenced below.
    auto* catalog = dynamic_cast<TkxCatCatalog*>(
        env.f.program_->CatalogsRoot().FindByPathName("Catalogs\\Home"));
    QVERIFY(catalog);
    TFormAddMedia d(bare, *catalog);
    // Called directly, as this test never puts the dialog on the screen.
    d.FormShow();
    QVERIFY(!d.lblPluginWarning->isHidden());
    QCOMPARE(env.Last().Kind, TMessageKind::Warning);
    QVERIFY(env.Last().Text.startsWith(QStringLiteral("Warning: No Plugin was found")));
  }

  // The catalog starts without medias, so the first number proposed is 1, and after one add it is
  // 2. Switching to the label and back uses up no number: the last check still finds 2.
  void namesProposedNumberThenLabel() {
    TEnv env({"Home"});
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      QVERIFY(d.optNameAsNumber->isChecked());
      QCOMPARE(d.txtMediaName->text(), QStringLiteral("1"));
      QVERIFY(d.cmdRefresh->isEnabled());
      // Queued ahead of the click because the question is asked within it. Yes keeps the dialog
      // open and prepares it for another media, with the next number and empty comments.
      env.f.dialogs_.Answers.push_back(TAnswer::Yes);  // continue adding
      d.txtComments->setText(QStringLiteral("first"));
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
      QCOMPARE(env.Last().Kind, TMessageKind::Information);
      QCOMPARE(env.Last().Buttons, TMessageButtons::YesNo);
      QCOMPARE(env.Last().Text,
               QStringLiteral("Media 1 was successfully catalogued to DataBase to catalog "
                              "Catalogs\\Home !\n\nContinue Adding ?"));
      QCOMPARE(d.txtMediaName->text(), QStringLiteral("2"));
      QVERIFY(d.txtComments->text().isEmpty());

      d.optNameAsLabel->click();
      QCOMPARE(d.txtMediaName->text(), QStringLiteral("MY STICK"));
      d.txtMediaName->setText(QStringLiteral("x"));
      // Refresh writes the proposal over whatever was typed, here over x. With RadioButton1
      // chosen, neither number nor label is proposed and the button is disabled.
      d.cmdRefresh->click();
      QCOMPARE(d.txtMediaName->text(), QStringLiteral("MY STICK"));
      d.RadioButton1->click();
      QVERIFY(!d.cmdRefresh->isEnabled());
      d.optNameAsNumber->click();
      QCOMPARE(d.txtMediaName->text(), QStringLiteral("2"));
    });
    QCOMPARE(env.f.settings_.LastDrive, env.volumes.stick);
  }

  void commentPicker() {
    TEnv env({"Home"});
    // Written out of order, to show that the picker sorts: it lists A.txt, b.txt, c.txt and sub.
    // What lies inside sub does not appear among the root names.
    for (const char* name : {"b.txt", "A.txt", "c.txt"})
      WriteFile(env.volumes.stick + "/" + name, "x");
    fs::create_directories(env.volumes.stick + "/sub/inner");
    WriteFile(env.volumes.stick + "/sub/z.doc", "x");
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // Root names: every name ticked; the user unticks one.
      QStringList names;
      bool allTicked = true;
      env.f.dialogs_.DialogScripts.push_front([&](QDialog& w) {
        auto* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
        for (int i = 0; i < list->count(); ++i) {
          names << list->item(i)->text();
          allTicked = allTicked && list->item(i)->checkState() == Qt::Checked;
        }
        // Row 1 is b.txt, the one name missing from the comments afterwards.
        list->item(1)->setCheckState(Qt::Unchecked);
        SaveScreenshot(w, QStringLiteral("select_comments"));
        return int(QDialog::Accepted);
      });
      d.txtComments->setText(QStringLiteral("Names: "));
      d.Button4->click();
      QCOMPARE(names, (QStringList{QStringLiteral("A.txt"), QStringLiteral("b.txt"),
                                   QStringLiteral("c.txt"), QStringLiteral("sub")}));
      QVERIFY(allTicked);
      // The names are added after the text already typed, and each is followed by a comma and a
      // blank, the last one included.
      QCOMPARE(d.txtComments->text(), QStringLiteral("Names: A.txt, c.txt, sub, "));

      // Sub-dir names: the folder picker rooted at the volume, then the picker;
      // "&Cancel" gives nothing.
      d.Button7->click();
      // Button7 has emptied the comments, so whatever is found there from now on comes from the
      // next picker.
      QVERIFY(d.txtComments->text().isEmpty());
      // Button3 opens two dialogs within one click, the folder picker and then the name picker.
      // The path for the first and the script for the second must both be waiting before the
      // click.
      env.f.dialogs_.Paths.push_back(FromCatalogText(env.volumes.stick + "/sub"));
      env.f.dialogs_.DialogScripts.push_front([](QDialog& w) {
        w.findChild<QPushButton*>(QStringLiteral("Button3"))->click();
        return int(QDialog::Rejected);
      });
      d.Button3->click();
      QVERIFY(d.txtComments->text().isEmpty());
      // Esc acts as "OK": the ticked names stay.
      env.f.dialogs_.Paths.push_back(FromCatalogText(env.volumes.stick + "/sub"));
      env.f.dialogs_.DialogScripts.push_front([](QDialog& w) {
        // This script returns Rejected just as the cancelling one above does, yet the names are
        // kept. What makes the difference is how the dialog was closed, by its Button3 or by
        // reject(), and not the result code.
        w.reject();
        return int(QDialog::Rejected);
      });
      d.Button3->click();
      QCOMPARE(d.txtComments->text(), QStringLiteral("inner, z.doc, "));
      d.Button7->click();
      d.Button5->click();
      QCOMPARE(d.txtComments->text(), QStringLiteral("MY STICK"));
    });
    QVERIFY(env.f.settings_.LastDrive == env.volumes.stick);
  }

  // Follows one add from the dialog's fields to the stored record, then checks that the main
  // window has selected the new media. The figures come from the tree made by FillStick.
  void addsTreeWithArchivesAndSelectsIt() {
    TEnv env({"Home", "Other"});
    env.volumes.FillStick();
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      d.txtMediaName->setText(QStringLiteral("Stick"));
      d.txtComments->setText(QStringLiteral("a;b"));
      // The type goes first, because "1 GB" is then looked up among the sub-types on offer. The
      // index chosen here is also the number found in the record's MediaType below.
      d.cboMediaType->setCurrentIndex(2);
      d.cboSubTypes->setCurrentIndex(d.cboSubTypes->findText(QStringLiteral("1 GB")));
      QCOMPARE(d.txtMediaType->text(), QStringLiteral("Zip Disk - 1 GB"));
      SaveScreenshot(d, QStringLiteral("add_media"));
      env.f.dialogs_.Answers.push_back(TAnswer::No);  // no more medias
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
      QVERIFY(d.AddingMedia().isHidden());
      // The number of label changes has just a lower bound, while the file count must end at
      // exactly 3. Files inside the archives are not part of that count.
      QVERIFY(d.AddingMedia().LabelChanges() >= 1);
      QCOMPARE(d.AddingMedia().lblFiles->text(), QStringLiteral("3"));
    });
    TFormMain& form = env.f.Form();
    const QModelIndexList rows = form.lvMedias->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    TkxMedia* media = form.MediaList->MediaAt(rows.first().row());
    QVERIFY(media);
    QCOMPARE(media->Name, std::string("Stick"));
    // Read through the program's own media base without a SetBaseName, which relies on it still
    // standing on the catalog of the selected media.
    const MediaRecord r = env.f.program_->MediaBase().ReadRecord(media->Index);
    QCOMPARE(r.Files, 3);    // a.rar, docs/readme.txt, docs/pack.zip
    QCOMPARE(r.Folders, 2);  // docs, docs/empty
    QCOMPARE(r.Archives, 2);
    QCOMPARE(r.FilesInArchives, 5);  // zip: file1, file2; rar: test.txt, testlink, testdir/test.txt
    QCOMPARE(r.FoldersInArchives, 3);  // zip: dir; rar: testdir, testemptydir
    QCOMPARE(r.BytesInArchives, int64_t(76));
    QCOMPARE(r.VolumeLabel, std::string("MY STICK"));
    QCOMPARE(r.SerialNumber, std::string("1a2b-3c4d"));
    QCOMPARE(r.MediaType, uint8_t(2));
    QCOMPARE(r.MediaTypeText, std::string("Zip Disk - 1 GB"));
    // The semicolon typed in the dialog is stored as a comma.
    QCOMPARE(r.Comments, std::string("a,b"));
    QVERIFY(env.Last().Text.startsWith(QStringLiteral("Media Stick was successfully catalogued")));
    SaveScreenshot(form, QStringLiteral("add_media_result"));
  }

  // A bound from Dorv.Ini (nesting depth 1) cuts a ZIP inside a ZIP inside a
  // ZIP short: the add goes on, and the final message names the archive.
  void namesArchivesCutShort() {
    TEnv env({"Home"});
    env.volumes.FillStick();
    const std::string stick = env.volumes.stick;
    // Builds deep.zip, which holds in1.zip, which holds in2.zip, which holds a.txt. The -j option
    // stores bare file names without folders. The inner files are removed again, so deep.zip is
    // the only addition to the tree, and a failing command anywhere in the chain ends the test
    // here.
    QCOMPARE(std::system(("cd '" + stick + "' && printf x > a.txt && zip -qj in2.zip a.txt && " +
                          "zip -qj in1.zip in2.zip && zip -qj deep.zip in1.zip && " +
                          "rm a.txt in1.zip in2.zip")
                             .c_str()),
             0);
    // The section is appended, so the settings already in the file stay. The window has started by
    // now; the test counts on the bound being read from the file when the add runs.
    WriteFile(env.f.Data("Dorv.Ini"),
              ReadFile(env.f.Data("Dorv.Ini")) + "[Archives]\r\nNestingDepth=1\r\n");
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      d.txtMediaName->setText(QStringLiteral("Deep"));
      env.f.dialogs_.Answers.push_back(TAnswer::No);
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
    });
    const QString text = env.Last().Text;
    QVERIFY2(text.contains(QStringLiteral("The listing of these archives was cut short by a "
                                          "bound (entries, size, time or nesting depth); what "
                                          "was read before it is catalogued:\n") +
                           FromCatalogText(stick + "/deep.zip") + QStringLiteral("\n")),
             qPrintable(text));
    // The contents of pack.zip lie within the bound of 1, so it must not be listed as cut short.
    QVERIFY(!text.contains(QStringLiteral("pack.zip")));
  }

  // A volume without a label is named by its kind in the chosen language.
  void unlabelledVolumesAreNamedInTheLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("kind");
    QTest::newRow("English") << 1033 << "Local Disk";
    QTest::newRow("German") << 1031 << "Lokaler Datenträger";
    QTest::newRow("Portuguese") << 1046 << "Disco Local";
  }
  void unlabelledVolumesAreNamedInTheLanguage() {
    QFETCH(int, language);
    QFETCH(QString, kind);
    TEnv env({"Home"}, {}, language);
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // The disk has no label, so its kind stands in that place: in English the row reads Local
      // Disk, followed by the mount point in brackets.
      QCOMPARE(d.List1->topLevelItem(0)->text(0),
               kind + QStringLiteral(" (") + FromCatalogText(env.volumes.disk) + QLatin1Char(')'));
      QCOMPARE(d.List1->topLevelItem(0)->text(1), kind);
    });
  }

  // A folder typed last time is shown in the box and ready when it can be
  // read, as when it was typed.
  void aRememberedFolderIsReady() {
    TEnv env({"Home"});
    // The folder is no mount point itself but lies on the mounted stick, and its name contains a
    // blank that must survive being stored and shown.
    const std::string folder = env.volumes.stick + "/Backup Pendrive";
    fs::create_directories(folder);
    WriteFile(folder + "/a.txt", "a");
    env.f.settings_.LastDrive = folder;
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      QCOMPARE(d.edtOutraUnidade->text(), FromCatalogText(folder));
      QCOMPARE(d.cmdAdd->toolTip(), FromCatalogText(folder));
      d.txtMediaName->setText(QStringLiteral("Backup"));
      QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
      QCOMPARE(d.AddedCount(), 1);
    });
    QCOMPARE(env.Last().Kind, TMessageKind::Information);
    QCOMPARE(env.f.settings_.LastDrive, folder);
  }

  // The add button names the folder as it is typed, before the box is left;
  // emptied, the box gives the list's drive back.
  void theAddButtonFollowsTheBox() {
    TEnv env({"Home"});
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      d.edtOutraUnidade->setFocus();
      // Sent as key presses and not by setText, so the text grows one character at a time. No
      // Return or Tab follows, which means the button can only have changed through the typing
      // itself.
      QTest::keyClicks(d.edtOutraUnidade, QStringLiteral("/srv/dat"));
      QCOMPARE(d.cmdAdd->toolTip(), QStringLiteral("/srv/dat"));
      QVERIFY(d.cmdAdd->text().endsWith(QStringLiteral("/srv/dat")));
      QTest::keyClicks(d.edtOutraUnidade, QStringLiteral("a/"));
      // The box now reads /srv/data/ and the button names the folder without the last slash.
      QCOMPARE(d.cmdAdd->toolTip(), QStringLiteral("/srv/data"));
      d.edtOutraUnidade->selectAll();
      QTest::keyClick(d.edtOutraUnidade, Qt::Key_Backspace);
      QCOMPARE(d.cmdAdd->toolTip(), FromCatalogText(env.volumes.stick));
      // A half-typed folder is not checked while the box keeps the focus, so even a path that does
      // not exist brings up no message.
      QVERIFY(env.f.dialogs_.Messages.empty());
    });
  }

  // Adding a folder the catalog holds already asks first, naming the media;
  // No adds nothing.
  void aFolderCataloguedAlreadyIsNamed_data() {
    // The answer travels as an int, a type the data table takes without registration, and is cast
    // back in the test. The second column is the number of medias in the catalog after both adds.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("medias");
    QTest::newRow("no") << int(TAnswer::No) << 1;
    QTest::newRow("yes") << int(TAnswer::Yes) << 2;
  }
  void aFolderCataloguedAlreadyIsNamed() {
    QFETCH(int, answer);
    QFETCH(int, medias);
    TEnv env({"Home"});
    const std::string folder = env.volumes.stick + "/Photos";
    fs::create_directories(folder);
    WriteFile(folder + "/a.jpg", "a");
    const auto add = [&](const QString& name, std::deque<TAnswer> answers) {
      env.AddMedia("Home", [&](TFormAddMedia& d) {
        d.edtOutraUnidade->setText(FromCatalogText(folder));
        d.txtMediaName->setText(name);
        // The queue is replaced, not extended, so an answer left over from an earlier add cannot
        // be taken for this one.
        env.f.dialogs_.Answers = answers;
        QTest::mouseClick(d.cmdAdd, Qt::LeftButton);
      });
    };
    add(QStringLiteral("Pictures"), {TAnswer::No});
    const size_t before = env.f.dialogs_.Messages.size();
    // In the yes row the first answer accepts the warning and the second declines to go on adding.
    // In the no row the add ends at the warning and the second answer stays unused.
    add(QStringLiteral("Again"), {TAnswer(answer), TAnswer::No});
    // The count taken before the second add is the index of that add's first message. The
    // reference is taken when both adds are over and the list no longer grows.
    const TShownMessage& asked = env.f.dialogs_.Messages.at(before);
    QCOMPARE(asked.Kind, TMessageKind::Warning);
    QCOMPARE(asked.Buttons, TMessageButtons::YesNoDefaultNo);
    QCOMPARE(asked.Text, QStringLiteral("The folder %1 is catalogued in this catalog already, as "
                                        "the media Pictures.\r\nAdd it again?")
                             .arg(FromCatalogText(folder)));
    TkxMediaBase& mediaBase = env.f.program_->MediaBase();
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    QCOMPARE(int(mediaBase.RecordCount()), medias);
  }

  // "Read metadata" and "Make thumbnails", clicked as a user does: the add
  // reads the picture's facts and makes its thumbnail, shows the reading in
  // its progress, names the damaged picture in its report, and the next
  // dialog proposes the same choice.
  void readsMetadataWhenAskedAndRemembersIt() {
    TEnv env({"Home"});
    const std::string stick = env.volumes.stick;
    if (!RunTool("convert", {"-size", "640x480", "gradient:red-blue", stick + "/p.jpg"}) ||
        !RunTool("exiftool", {"-q", "-overwrite_original", "-Make=Pentax", "-Model=Pentax K-1",
                              stick + "/p.jpg"})) {
      QSKIP("convert and exiftool are needed to make the picture");
    }
    // The first 300 bytes of a good JPEG: the file starts like a picture but is incomplete, so the
    // report has to name it.
    WriteFile(stick + "/cut.jpg", ReadFile(stick + "/p.jpg").substr(0, 300));
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      d.txtMediaName->setText(QStringLiteral("Photos"));
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QVERIFY(!d.chkMetadata->isChecked());
      QVERIFY(!d.chkThumbnails->isChecked());
      QTest::mouseClick(d.chkMetadata, Qt::LeftButton, {}, BoxOf(*d.chkMetadata));
      QTest::mouseClick(d.chkThumbnails, Qt::LeftButton, {}, BoxOf(*d.chkThumbnails));
      env.f.dialogs_.Answers.push_back(TAnswer::No);
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
      // The damaged picture counts as done as well, which is why the progress ends at 2 of 2.
      QCOMPARE(d.AddingMedia().lblFile->text(), QStringLiteral("Reading metadata: 2 of 2 files"));
      QVERIFY(d.AddingMedia().Label2->isHidden());
    });
    const QString text = env.Last().Text;
    // The expected text stops after the colon, as the reason given for the file is not part of the
    // check.
    const QString named =
        QStringLiteral("The metadata or thumbnail of these files could not be read:\n") +
        FromCatalogText(stick + "/cut.jpg: ");
    QVERIFY2(text.contains(named), qPrintable(text));
    QVERIFY(env.f.settings_.ReadMetadata);
    QVERIFY(env.f.settings_.MakeThumbnails);
    // A separate media base over the files on disk, so the checks see what the add has written and
    // not what the window holds in memory.
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    const MediaRecord r = mediaBase.ReadRecord(0);
    auto store = TkxFactsStore::OpenToRead(env.f.Data("Catalogs/Home"));
    QVERIFY(store);
    const TkxFactList facts = store->FactsOf(r, "p.jpg");
    // The make is Pentax and the model Pentax K-1; the maker's name must not be doubled in the
    // result. A missing fact becomes an empty string, which fails the comparison with a readable
    // message.
    QCOMPARE(FactValueText(FindFact(facts, "camera").value_or(std::string())),
             std::string("Pentax K-1"));
    QVERIFY(!store->ThumbnailOf(r, "p.jpg").empty());
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      QVERIFY(d.chkMetadata->isChecked());
      QVERIFY(d.chkThumbnails->isChecked());
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QTest::mouseClick(d.chkThumbnails, Qt::LeftButton, {}, BoxOf(*d.chkThumbnails));
    });
    QVERIFY(env.f.settings_.ReadMetadata);
    // Nothing was added in the second dialog, so a changed choice is remembered without an add.
    QVERIFY(!env.f.settings_.MakeThumbnails);
  }

  // "Hash file contents", clicked: after the add every file outside
  // archives has its content hash, the report says so, and the next dialog
  // proposes the same choice.
  void hashesFileContentsWhenAskedAndRemembersIt() {
    TEnv env({"Home"});
    const std::string stick = env.volumes.stick;
    WriteFile(stick + "/a.bin", std::string(70000, 'a'));
    WriteFile(stick + "/b.txt", "b");
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      d.txtMediaName->setText(QStringLiteral("Hashed"));
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      QVERIFY(!d.chkHashes->isChecked());
      QTest::mouseClick(d.chkHashes, Qt::LeftButton, {}, BoxOf(*d.chkHashes));
      env.f.dialogs_.Answers.push_back(TAnswer::No);
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 1);
      QVERIFY2(d.AddingMedia().lblFile->text().startsWith(QStringLiteral("Hashing: ")),
               qPrintable(d.AddingMedia().lblFile->text()));
    });
    QVERIFY2(env.Last().Text.contains(QStringLiteral("Content hashes: 2 files hashed")),
             qPrintable(env.Last().Text));
    QVERIFY(env.f.settings_.HashContents);
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(env.f.Data("Catalogs/Home"));
    const MediaRecord r = mediaBase.ReadRecord(0);
    auto store = TkxFactsStore::OpenToRead(env.f.Data("Catalogs/Home"));
    QVERIFY(store);
    const auto rows = TkxHashStore(*store).HashesOf(r);
    QCOMPARE(int(rows.size()), 2);
    // The stored hash must equal the one computed over all 70000 bytes in memory, so hashing just
    // a part of the file would fail here.
    QVERIFY(rows.at("a.bin").Hash == HashOfBytes(std::string(70000, 'a')));
    env.AddMedia("Home", [&](TFormAddMedia& d) { QVERIFY(d.chkHashes->isChecked()); });
  }

  void cancelThenYesWritesNothing() {
    TestMedia existing{"Old"};
    existing.serial = "9f9f-0000";  // another volume: the stick is not catalogued yet
    existing.root = {FileLine("a.txt", 1)};
    TEnv env({"Home"}, {existing});
    env.volumes.FillStick();
    const CatalogFiles before = env.Files("Home");
    env.AddMedia("Home", [&](TFormAddMedia& d) {
      // Started is called from within cmdAdd->click(), so the cancel click arrives while the add
      // is running. The reply to the question it raises has to be queued before Add is clicked.
      d.AddingMedia().Started = [&d] { d.AddingMedia().btnCancel->click(); };
      env.f.dialogs_.Answers.push_back(TAnswer::Yes);  // yes, cancel
      d.cmdAdd->click();
      QCOMPARE(d.AddedCount(), 0);
      QVERIFY(d.AddingMedia().isHidden());
      const auto& shown = env.f.dialogs_.Messages;
      // Checked before the index below is computed, as size() - 2 would wrap around for a shorter
      // list. The last two messages are the question and then the outcome.
      QVERIFY(shown.size() >= 2);
      QCOMPARE(shown[shown.size() - 2].Buttons, TMessageButtons::YesNo);
      QCOMPARE(shown[shown.size() - 2].Text, kCancelQuestion);
      // The user's choice, told without an error icon.
      QCOMPARE(shown.back().Kind, TMessageKind::Information);
      QCOMPARE(shown.back().Text,
               QStringLiteral("Adding media canceled by user. The media was not catalogued."));
    });
    QVERIFY(env.Files("Home") == before);
  }

  void cancelThenNoGivesTheSameCatalog() {
    TEnv env({"A", "B"});
    env.volumes.FillStick();
    auto add = [&](const std::string& catalog, bool cancel) {
      env.AddMedia(catalog, [&](TFormAddMedia& d) {
        // With cancel set, two answers are waiting: the first No refuses to stop the add, the
        // second declines another media. Without it just the second is queued, so the order of the
        // two pushes matters.
        if (cancel) {
          d.AddingMedia().Started = [&d] { d.AddingMedia().btnCancel->click(); };
          env.f.dialogs_.Answers.push_back(TAnswer::No);  // go on
        }
        env.f.dialogs_.Answers.push_back(TAnswer::No);  // no more medias
        d.cmdAdd->click();
        QCOMPARE(d.AddedCount(), 1);
      });
    };
    // A is filled without interruption and serves as the pattern for B, whose add is interrupted
    // and then continued.
    add("A", false);
    const size_t before = env.f.dialogs_.Messages.size();
    add("B", true);
    QCOMPARE(env.f.dialogs_.Messages.size(), before + 2);  // the question, then success
    QCOMPARE(env.f.dialogs_.Messages[before].Text, kCancelQuestion);
    const std::string a = env.f.Data("Catalogs/A"), b = env.f.Data("Catalogs/B");
    // These two files must agree byte for byte. The media records are compared field by field
    // further down, because Normalised has to clear two of their fields first.
    QCOMPARE(ReadFile(b + ".cat"), ReadFile(a + ".cat"));
    QCOMPARE(ReadFile(b + ".tre"), ReadFile(a + ".tre"));
    TkxMediaBase mediaBase;
    mediaBase.SetBaseName(a);
    // The record is a copy, so it stays valid when the same media base is pointed at the other
    // catalog.
    const MediaRecord ra = Normalised(mediaBase.ReadRecord(0));
    mediaBase.SetBaseName(b);
    QCOMPARE(mediaBase.RecordCount(), 1);
    QVERIFY(Normalised(mediaBase.ReadRecord(0)) == ra);
  }
};

// Supplies main() with an application object and runs the test slots. The class with Q_OBJECT
// stands in this .cpp, so the generated .moc has to be included after it.
QTEST_MAIN(TestAddMedia)
#include "tst_AddMedia.moc"
