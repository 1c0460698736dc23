// File type names and icons by extension (TkxImages, its icon registry) and
// the shared pictures (TFormImages).
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QtTest>

#include "Screenshots.h"
#include "engine/settings/kxMessages.h"
#include "windows/common/FormImages.h"
#include "windows/common/kxImagesQt.h"

using namespace dorv;

namespace {

// Checks that file names lead to the right type name and icon, and that the program's own pictures
// can really be seen. A name is first mapped to a cache slot by its extension; TkxImages then
// answers with a type name and an index into its icon registry, and that index fetches the pixmap.
// The type names are compared with Qt's MIME database rather than with fixed texts. For the shared
// pictures a pixel test like this one, which wants at least one nearly opaque pixel, tells a drawn
// picture from an empty one.
bool HasOpaquePixel(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 200) return true;
  return false;
}

}  // namespace

class TestImages : public QObject {
  Q_OBJECT

 private slots:
  void fileTypeIndex_data() {
    // Slot 0 means that the name has no slot, slot 1 is the folder. Case is ignored, only the last
    // extension counts ("a.b.GIF" is a gif), and a dot before the last backslash belongs to a
    // folder name, so "my.dir\README" has no extension.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("slot");
    QTest::newRow("folder (empty name)") << "" << 1;
    QTest::newRow(".COM is an .exe") << "setup.COM" << 2;
    QTest::newRow("exe any case") << "Setup.ExE" << 2;
    QTest::newRow("txt") << "readme.txt" << 3;
    QTest::newRow("vxd is a .sys") << "drv.Vxd" << 9;
    QTest::newRow("html is an .htm") << "page.html" << 11;
    QTest::newRow("gif") << "a.b.GIF" << 20;
    QTest::newRow("jpeg has no slot") << "photo.jpeg" << 0;
    QTest::newRow("no extension is no folder") << "README" << 0;
    QTest::newRow("dot in a folder only") << "my.dir\\README" << 0;
    QTest::newRow("path with extension") << "Music\\song.mp3" << 5;
  }
  void fileTypeIndex() {
    QFETCH(QString, name);
    QFETCH(int, slot);
    QCOMPARE(FileTypeIndex(name.toStdString()), slot);
  }

  void cachedTypesShareTheSlotsAnswer() {
    TkxImages images;
    QString exeName, comName, htmName, htmlName;
    // The start values differ within each pair, so a call that left its icon untouched would fail
    // the comparison instead of passing by chance.
    int exeIcon = -1, comIcon = -2, htmIcon = -1, htmlIcon = -2;
    images.FileTypeInfo("setup.exe", false, exeName, exeIcon);
    images.FileTypeInfo("setup.COM", false, comName, comIcon);
    images.FileTypeInfo("index.htm", true, htmName, htmIcon);
    images.FileTypeInfo("page.html", true, htmlName, htmlIcon);
    QCOMPARE(comName, exeName);
    QCOMPARE(comIcon, exeIcon);
    QCOMPARE(htmlName, htmName);
    QCOMPARE(htmlIcon, htmIcon);
    // The slots hold the MIME database's answers for their extensions.
    QMimeDatabase mimes;
    QCOMPARE(images.CacheSlot(3).TypeName, mimes.mimeTypeForName("text/plain").comment());
    QCOMPARE(images.CacheSlot(6).TypeName, mimes.mimeTypeForName("application/zip").comment());
    QCOMPARE(exeName, mimes.mimeTypeForFile("x.exe", QMimeDatabase::MatchExtension).comment());
    QVERIFY(images.CacheSlot(6).SmallIcon != images.GenericFileIcon());  // an archive picture
    // Slot 0 is left out as it stands for no slot; each of the 20 others must hold a name and an
    // icon that yields a picture.
    for (int slot = 1; slot <= 20; ++slot) {
      QVERIFY2(!images.CacheSlot(slot).TypeName.isEmpty(), qPrintable(QString::number(slot)));
      QVERIFY(!images.Pixmap(images.CacheSlot(slot).SmallIcon, false).isNull());
    }
  }

  void folderAndFilesWithoutExtension() {
    TkxImages images;
    QString folderName, plainName;
    int folderIcon = -1, plainIcon = -1;
    images.FileTypeInfo("", false, folderName, folderIcon);
    images.FileTypeInfo("README", false, plainName, plainIcon);
    QCOMPARE(folderIcon, images.ClosedFolderIcon());
    // This index counts from one, the registry from zero, so the two must not be mixed up.
    QCOMPARE(images.FolderImageIndex(), folderIcon + 1);
    QCOMPARE(folderName, QMimeDatabase().mimeTypeForName("inode/directory").comment());
    // The built-in English text, used while no messages are set.
    QCOMPARE(plainName, QStringLiteral("File"));
    QCOMPARE(plainIcon, images.GenericFileIcon());
    QVERIFY(plainIcon != folderIcon);
    QVERIFY(plainName != folderName);

    QString name;
    int icon = -1;
    // The open folder is asked for by kind with an empty name, and has an icon of its own.
    images.ShellFileInfo(QString(), sfkOpenFolder, false, false, name, icon);
    QCOMPARE(icon, images.OpenFolderIcon());
    QVERIFY(icon != folderIcon);
  }

  void unknownAndUncachedExtensions() {
    TkxImages images;
    QString name;
    int icon = -1;
    images.FileTypeInfo("data.zzqx", false, name, icon);
    // An extension the MIME database does not know is put in capitals into the general text.
    QCOMPARE(name, QStringLiteral("ZZQX File"));
    QCOMPARE(icon, images.GenericFileIcon());
    // In the chosen language, as the messages are at the time of asking.
    TkxMessages messages;
    // %0:s stands for the extension in capitals, giving "ZZQX-Datei". The same object answered in
    // English just before, so these names must not be kept from one call to the next.
    messages.Load({{"SPlainFile", "Datei"}, {"SExtensionFile", "%0:s-Datei"}});
    images.Messages = &messages;
    images.FileTypeInfo("data.zzqx", false, name, icon);
    QCOMPARE(name, QStringLiteral("ZZQX-Datei"));
    images.FileTypeInfo("README", false, name, icon);
    QCOMPARE(name, QStringLiteral("Datei"));
    // messages is destroyed before images, being declared later, so the pointer is taken back
    // while it is still valid.
    images.Messages = nullptr;

    images.FileTypeInfo("photo.jpeg", false, name, icon);
    QCOMPARE(name, QMimeDatabase().mimeTypeForName("image/jpeg").comment());
    QString jpgName;
    int jpgIcon = -1;
    images.FileTypeInfo("photo.jpg", false, jpgName, jpgIcon);
    QCOMPARE(icon, jpgIcon);                    // one picture, one index
    QVERIFY(icon != images.GenericFileIcon());  // a picture picture, even without an icon theme
  }

  void archivesGetAnArchivePicture() {
    TkxImages images;
    QString name;
    int icon = -1;
    images.FileTypeInfo("backup.7z", false, name, icon);
    QVERIFY(!name.isEmpty());
    QVERIFY(icon != images.GenericFileIcon());
    QVERIFY(!images.Pixmap(icon, false).isNull());
  }

  void indexesAreStable() {
    TkxImages images;
    const int before = images.Registry().Count();
    QString name;
    int first = -1, again = -1;
    images.FileTypeInfo("notes.odt", false, name, first);
    const int afterFirst = images.Registry().Count();
    // Same extension in other case and with the other flag: it must find the entry made by the
    // first call, not add a second one.
    images.FileTypeInfo("other.ODT", true, name, again);
    QCOMPARE(again, first);
    QCOMPARE(images.Registry().Count(), afterFirst);
    QVERIFY(afterFirst - before <= 1);
    // Equal cache keys mean the very same icon, not just one that looks alike.
    QCOMPARE(images.ShellFileIcon(QStringLiteral("x.odt"), sfkFile, false, false).cacheKey(),
             images.Icon(first).cacheKey());
    // A second instance built the same way answers with the same indexes.
    TkxImages twin;
    int twinIcon = -1;
    // The first object has taken on the .odt icon since, yet .exe has the same index in both:
    // later entries do not shift earlier ones.
    twin.FileTypeInfo("setup.exe", false, name, twinIcon);
    int icon = -1;
    images.FileTypeInfo("setup.exe", false, name, icon);
    QCOMPARE(twinIcon, icon);
  }

  void registry() {
    TkxIconRegistry registry;
    QPixmap red(8, 8);
    red.fill(Qt::red);
    const int a = registry.Register("a", QIcon(red));
    // The same picture under another key is an entry of its own, since the key alone decides.
    const int b = registry.Register("b", QIcon(red));
    // A known key gives back its old index and adds nothing, as the count of 2 below confirms.
    QCOMPARE(registry.Register("a", QIcon()), a);
    QCOMPARE(registry.Count(), 2);
    QCOMPARE(registry.IndexOf("b"), b);
    QCOMPARE(registry.IndexOf("c"), -1);
    // Indexes beyond the end or below zero give an empty result rather than an error.
    QVERIFY(registry.Pixmap(7, false).isNull());
    QVERIFY(registry.Icon(-1).isNull());

    TkxImages images;
    const int file = images.GenericFileIcon();
    // The flag chooses between the small size of 16 and the large size of 32.
    QCOMPARE(images.Pixmap(file, false).size(), QSize(16, 16));
    QCOMPARE(images.Pixmap(file, true).size(), QSize(32, 32));
  }

  void drives() {
    TkxImages images;
    QString name;
    int icon = -1;
    images.ShellFileInfo(QStringLiteral("/"), sfkDrive, false, false, name, icon);
    QVERIFY(!name.isEmpty());
    QVERIFY(!images.Pixmap(icon, true).isNull());
  }

  void sharedPictures() {
    TFormImages images;
    QCOMPARE(images.ToolBarImages.Count(), kToolBarImageCount);
    QCOMPARE(images.ToolBarImages.Width(), 48);
    QCOMPARE(images.ToolBarImages.Height(), 32);
    QCOMPARE(images.MediaImages.Count(), kMediaTypePictureCount);
    QCOMPARE(images.MediaImagesLarge.Count(), kMediaTypePictureCount);
    QCOMPARE(images.MediaImagesSmall.Count(), kMediaTypePictureCount);
    QCOMPARE(images.TreeImages.Count(), 4);
    for (const TImageList* list :
         {&images.ToolBarImages, &images.MediaImages, &images.MediaImagesLarge,
          &images.MediaImagesSmall, &images.TreeImages, &images.Images})
      for (int i = 0; i < list->Count(); ++i) {
        // Each picture must fill the cell size its list was made with.
        QCOMPARE(list->Pixmap(i).size(), QSize(list->Width(), list->Height()));
        QVERIFY2(HasOpaquePixel(list->Pixmap(i)), qPrintable(QString::number(i)));
      }
    // The count itself is the first index past the end and gives an empty bitmap.
    QVERIFY(images.ToolBarBitmap(kToolBarImageCount).isNull());
    QVERIFY(!images.ToolBarBitmap(tbiAddFolder).isNull());
    QVERIFY(!images.MediaLargeBitmap(8).isNull());  // RAM disk has a picture too
    QVERIFY(!images.ImageIcon(0).isNull());
    QCOMPARE(TFormImages::Logo().size(), QSize(486, 135));
    QVERIFY(!TFormImages::AppIcon().pixmap(48, 48).isNull());
  }

  // All pictures on one sheet (also saved for people to look at): every cell
  // gets a visible picture, so a picture that is missing or fully transparent
  // leaves a blank cell and fails here.
  void sheetShowsEveryPicture() {
    TFormImages images;
    TkxImages types;
    const QColor background(0xF0, 0xF0, 0xF0);
    // 12 columns and 7 rows of cells, each 48 pixels plus a gap of 8, with 8 more for the margin:
    // 680 x 400.
    QPixmap sheet(12 * 56 + 8, 7 * 56 + 8);
    sheet.fill(background);
    QPainter p(&sheet);
    int cell = 0;
    auto next = [&](const QPixmap& picture) {
      // Cells fill row by row. Cell 13 is column 1 of row 1, so it starts at (64, 64).
      const int x = 8 + (cell % 12) * 56, y = 8 + (cell / 12) * 56;
      // Centres the picture in its 48 x 48 cell; a tool bar picture of 48 x 32 starts 8 pixels
      // down.
      p.drawPixmap(x + (48 - picture.width()) / 2, y + (48 - picture.height()) / 2, picture);
      ++cell;
    };
    for (int i = 0; i < images.ToolBarImages.Count(); ++i) next(images.ToolBarImages.Pixmap(i));
    for (int i = 0; i < images.MediaImagesLarge.Count(); ++i)
      next(images.MediaImagesLarge.Pixmap(i));
    for (int i = 0; i < images.MediaImages.Count(); ++i) next(images.MediaImages.Pixmap(i));
    next(images.TreeImages.Pixmap(triCatalog));
    next(images.TreeImages.Pixmap(triFolder));
    // These names cover a folder (the empty name), types with a slot, and names without one such
    // as README and a.jpeg.
    for (const char* name : {"", "a.txt", "a.zip", "a.exe", "README", "a.jpeg", "a.mp3"}) {
      QString typeName;
      int icon = -1;
      types.FileTypeInfo(name, true, typeName, icon);
      next(types.Pixmap(icon, true));
    }
    // The painting has to be finished before the sheet is read back.
    p.end();
    // Comes before the pixel loop, because a cell past the seventh row would lie outside the
    // sheet.
    QVERIFY(cell <= 12 * 7);
    const QImage drawn = sheet.toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = 0; c < cell; ++c) {
      const int x0 = 8 + (c % 12) * 56, y0 = 8 + (c / 12) * 56;
      // One pixel that differs from the background is enough, and both loops stop there.
      bool painted = false;
      for (int y = y0; y < y0 + 48 && !painted; ++y)
        for (int x = x0; x < x0 + 48 && !painted; ++x)
          painted = QColor(drawn.pixel(x, y)) != background;
      QVERIFY2(painted, qPrintable(QStringLiteral("cell %1 is blank").arg(c)));
    }
    // SaveScreenshot is given a widget, so the sheet goes into a label of the same size.
    QLabel label;
    label.setPixmap(sheet);
    label.resize(sheet.size());
    SaveScreenshot(label, QStringLiteral("pictures"));
  }
};

QTEST_MAIN(TestImages)
#include "tst_Images.moc"
