// TImageButton and TImageEdit: caption lines, picture placement, auto-size,
// borders, the mouse and check-button states, and the image edit's layout.
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "Screenshots.h"
#include "windows/common/FormImages.h"
#include "windows/controls/ImageButton.h"
#include "windows/controls/ImageEdit.h"
#include "windows/controls/ImageList.h"

using namespace dorv;

namespace {

// Drives the two controls from outside and compares the results with numbers worked out by hand.
// Solid pictures in one marker colour go into an image list, the control is grabbed to an image,
// and a search for the marker tells where the picture was really painted; this is held against the
// position the control reports. Mouse states come from synthetic events, and signals are counted
// with spies. The last test builds a whole sheet in a layout and checks the controls side by side.
// The image lists are handed over by pointer, so each must outlive the controls using it.
const QColor kMarker(255, 0, 0);

// A list of one solid picture, easy to find in a rendering.
TImageList SolidList(int w, int h) {
  // The picture fills its whole cell, so the first marker pixel found in a rendering is also the
  // corner of the cell.
  TImageList list(w, h);
  QPixmap picture(w, h);
  picture.fill(kMarker);
  list.Add(picture);
  return list;
}

// The conversion drops the alpha channel, so a pixel compares equal to a plain opaque colour.
// grab() also works on a widget that was not shown.
QImage Render(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Top-left corner of the marker colour in an image, or (-1, -1).
QPoint FindMarker(const QImage& image) {
  // Rows run top down and each row left to right, so for a solid rectangle the first hit is its
  // top-left corner. The match is exact: blended or tinted pixels do not count.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)) == kMarker) return {x, y};
  return {-1, -1};
}

// Sends the enter or leave event straight to the widget without moving the real cursor. sendEvent
// returns after the event was handled, so the caller can check the state or render at once.
void Hover(QWidget& w, bool on) {
  if (on) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(&w, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &leave);
  }
}

}  // namespace

// Only the path box and the sheet are shown in a window. The other tests work on hidden controls,
// through grab(), direct events and the getters.
class TestImageControls : public QObject {
  Q_OBJECT

 private slots:
  // A # ends a line rather than separating two: "#" is one empty line, while an empty caption has
  // none. The text height in autoSize is multiplied by this count, so an extra line here would
  // also make the buttons taller.
  void captionLines_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("one line") << "Go" << QStringList{"Go"};
    QTest::newRow("trailing # adds no line") << "One#Two#" << QStringList{"One", "Two"};
    QTest::newRow("empty line kept") << "A##B" << QStringList{"A", "", "B"};
    QTest::newRow("lone #") << "#" << QStringList{""};
  }
  void captionLines() {
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    // The free function and the button's stored lines must agree, as autoSize below computes its
    // expected sizes with the free function.
    QCOMPARE(CaptionLines(caption), lines);
    TImageButton button;
    button.SetCaption(caption);
    QCOMPARE(button.TextLines(), lines);
  }

  void initialState() {
    TImageButton button;
    QCOMPARE(button.size(), QSize(32, 32));
    QCOMPARE(button.ImageAdjust(), iaLeftOfText);
    QCOMPARE(button.ImageOffsetX(), 1);
    QCOMPARE(button.BorderEdges(), AllEdges);
    QVERIFY(button.Border());
    // Auto-size starts switched on, which is why tests that need a fixed button size turn it off
    // before they resize.
    QVERIFY(button.AutoSize());
    TImageEdit edit;
    QCOMPARE(edit.size(), QSize(121, 19));
    // This default width of 20 is the one the layout numbers in pathBoxLayout and imageOnTheRight
    // are built on.
    QCOMPARE(edit.ImageWidth(), 20);
    QCOMPARE(edit.ImageAdjust(), iaNone);
    QCOMPARE(edit.ImageBackColor(), QColor(0xFF, 0xFF, 0xFF));
    QCOMPARE(edit.Color(), QColor(0xFF, 0xFF, 0xFF));
  }

  // Picture positions of the arrangements for a 40 x 30 button with a 16 x 16
  // picture, offsets (1, 0) and no caption (tw = th = 0).
  void picturePosition_data() {
    QTest::addColumn<int>("adjust");
    QTest::addColumn<bool>("border");
    QTest::addColumn<QPoint>("pos");
    // Centred, the spare room is halved and the offset added: (40 - 16) / 2 + 1 = 13 across and
    // (30 - 16) / 2 + 0 = 7 down.
    QTest::newRow("center") << int(IaCenter) << true << QPoint(1 + 12, 7);
    // On the axis that is not centred the picture starts inside the two-pixel border, so y is 2
    // here and 0 in the next row, where the border is off.
    QTest::newRow("centerX with border") << int(iaCenterX) << true << QPoint(13, 2);
    QTest::newRow("centerX without border") << int(iaCenterX) << false << QPoint(13, 0);
    // Across, the border's 2 and the offset's 1 give x = 3; down, the picture is centred at 7.
    QTest::newRow("centerY") << int(iaCenterY) << true << QPoint(3, 7);
    QTest::newRow("left of text") << int(iaLeftOfText) << true << QPoint(1 + 9, 7);
    QTest::newRow("right of text") << int(iaRightOfText) << true << QPoint(1 + 7 + 10, 7);
    QTest::newRow("bottom of text") << int(iaBottomOfText) << true << QPoint(13, 6 + 1);
    QTest::newRow("top of text") << int(iaTopOfText) << true << QPoint(13, 6);
    QTest::newRow("none") << int(iaNone) << true << QPoint(3, 2);
  }
  void picturePosition() {
    QFETCH(int, adjust);
    QFETCH(bool, border);
    QFETCH(QPoint, pos);
    TImageList list = SolidList(16, 16);
    TImageButton button;
    // The expected positions hold for 40 x 30 only, so the button must not size itself to its
    // picture.
    button.SetAutoSize(false);
    button.SetImageList(&list);
    button.SetImageIndex(0);
    button.SetImageAdjust(TImageAdjust(adjust));
    button.SetBorder(border);
    button.resize(40, 30);
    QCOMPARE(button.PicturePos(), pos);
    QCOMPARE(FindMarker(Render(button)), pos);  // the painting uses the same place
  }

  // The explorer's path box: picture at (4, 2) of the button, text box at x = 18.
  void pathBoxLayout() {
    // Declared before the window, so it is destroyed after the controls that point at it.
    TImageList list = SolidList(16, 16);
    QWidget window;
    window.resize(300, 40);
    TImageEdit pathBox(&window);
    pathBox.SetImageList(&list);
    pathBox.SetImageIndex(0);
    pathBox.SetPressedImageIndex(-1);
    pathBox.SetImageOffsetX(4);
    pathBox.SetImageAdjust(iaLeftOfText);
    pathBox.setGeometry(40, 2, 200, 21);
    pathBox.Edit()->setText(QStringLiteral("\\Music\\Rock"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(pathBox.Button()->geometry(), QRect(0, 0, 20, 21));
    // The text box starts two pixels before the button ends: 20 - 2 = 18. Its width of 200 - 20 +
    // 2 = 182 then reaches exactly to the right end at 200.
    QCOMPARE(pathBox.Edit()->geometry(), QRect(18, 0, 200 - 20 + 2, 21));
    QCOMPARE(pathBox.Button()->PicturePos(), QPoint(4, 2));
    // The button sits at (0, 0) of the control, so its picture position is also the position in
    // the rendering of the whole control.
    QCOMPARE(FindMarker(Render(pathBox)), QPoint(4, 2));
    QCOMPARE(pathBox.Button()->BorderType(), btLowered);
    // The right edge is left out, which is the side where the text box joins on.
    QCOMPARE(pathBox.Button()->BorderEdges(), beLeft | beBottom | beTop);
    QCOMPARE(pathBox.Button()->BackColor(), pathBox.Color());
    // x = 19 belongs to both children, the button covering 0 to 19 and the text box starting at
    // 18, so childAt() tells which one is on top.
    QCOMPARE(pathBox.childAt(19, 10), pathBox.Button());  // the button is in front
    SaveScreenshot(window, QStringLiteral("path_box"));

    // Without a picture the text box fills the control and is in front.
    pathBox.SetImageIndex(-1);
    QCOMPARE(pathBox.Edit()->geometry(), QRect(0, 0, 200, 21));
    QCOMPARE(pathBox.childAt(5, 10), pathBox.Edit());
  }

  void imageOnTheRight() {
    TImageList list = SolidList(16, 16);
    TImageEdit edit;
    edit.SetImageList(&list);
    edit.SetImageIndex(0);
    edit.SetImageOffsetX(4);
    edit.SetImageOffsetY(1);
    edit.resize(150, 21);
    // Changing the side mirrors the offsets: 4 and 1 become -4 and -1, and going back to the left
    // restores them. Code that reads the offsets must therefore take the side into account.
    edit.SetImagePosition(ipRight);
    QCOMPARE(edit.ImageOffsetX(), -4);
    QCOMPARE(edit.ImageOffsetY(), -1);
    // The text box keeps 150 - 20 = 130 pixels, and the button starts at 128, again two pixels
    // into the text box.
    QCOMPARE(edit.Edit()->geometry(), QRect(0, 0, 130, 21));
    QCOMPARE(edit.Button()->geometry(), QRect(128, 0, 20, 21));
    QCOMPARE(edit.Button()->BorderEdges(), beRight | beBottom | beTop);
    edit.SetImagePosition(ipLeft);
    QCOMPARE(edit.ImageOffsetX(), 4);
    QCOMPARE(edit.ImageOffsetY(), 1);

    TImageEdit copy;
    copy.Assign(edit);
    QCOMPARE(copy.size(), edit.size());
    // Assign passes on the pointer to the same list, not a copy of the pictures. The layout is
    // carried out on the copy too, as its text box at x = 18 shows.
    QCOMPARE(copy.ImageList(), &list);
    QCOMPARE(copy.ImageIndex(), 0);
    QCOMPARE(copy.ImageOffsetX(), 4);
    QCOMPARE(copy.ImageWidth(), 20);
    QCOMPARE(copy.Edit()->geometry().x(), 18);
  }

  void autoSize_data() {
    QTest::addColumn<bool>("withList");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("adjust");
    QTest::addColumn<bool>("border");
    QTest::newRow("nothing") << false << "" << int(iaLeftOfText) << true;
    QTest::newRow("nothing, no border") << false << "" << int(iaLeftOfText) << false;
    QTest::newRow("caption only") << false << "Search" << int(iaLeftOfText) << true;
    QTest::newRow("tall caption only") << false << "a#b#c" << int(iaLeftOfText) << false;
    QTest::newRow("picture only") << true << "" << int(iaLeftOfText) << true;
    QTest::newRow("left of text") << true << "Go#Back" << int(iaLeftOfText) << true;
    QTest::newRow("right of text") << true << "Go" << int(iaRightOfText) << false;
    QTest::newRow("bottom of text") << true << "Forward" << int(iaBottomOfText) << true;
    QTest::newRow("top of text") << true << "Up" << int(iaTopOfText) << false;
    QTest::newRow("center") << true << "Up" << int(IaCenter) << true;
  }
  void autoSize() {
    QFETCH(bool, withList);
    QFETCH(QString, caption);
    QFETCH(int, adjust);
    QFETCH(bool, border);
    TImageList list = SolidList(24, 20);
    TImageButton button;
    button.SetBorder(border);
    button.SetImageAdjust(TImageAdjust(adjust));
    if (withList) button.SetImageList(&list);
    button.SetCaption(caption);

    QFontMetrics fm(button.font());
    int tw = 0;
    // The widest line sets the text width. Measuring with the button's own font keeps the expected
    // sizes right for whatever font the machine has.
    for (const QString& line : CaptionLines(caption)) tw = std::max(tw, fm.horizontalAdvance(line));
    const int th = fm.height() * CaptionLines(caption).size();
    QSize expected(77, 23);
    // The size of a button with neither picture nor caption, before the border is added.
    if (withList) {
      expected = QSize(24, 20);
      if (!caption.isEmpty()) {
        // Side by side, the widths add up and the taller part sets the height; stacked, it is the
        // other way round; in the other arrangements both add up. For "Go#Back" with tw = 30 and
        // th = 32, left of text gives 30 + 24 + 10 = 64 by max(20, 32) + 4 = 36, and the border
        // makes it 68 x 40.
        if (adjust == iaLeftOfText || adjust == iaRightOfText)
          expected = QSize(tw + 24 + 10, std::max(20, th) + 4);
        else if (adjust == iaBottomOfText || adjust == iaTopOfText)
          expected = QSize(std::max(24, tw) + 4, 20 + th + 1);
        else
          expected = QSize(tw + 24, 20 + th);
      }
    } else if (!caption.isEmpty()) {
      // Text lower than 24 pixels keeps the default height of 23. One line of 16 gives 23, three
      // such lines give 48 + 1 = 49.
      expected = QSize(tw + 4, th < 24 ? 23 : th + 1);
    }
    // Two pixels on each side, the same inset as in the picture positions above.
    if (border) expected += QSize(4, 4);
    // Asked for directly, so the result does not depend on which of the setters above resize by
    // themselves.
    button.ApplyAutoSize();
    QCOMPARE(button.size(), expected);
  }

  void autoSizeFollowsCaptionOnlyWhenOn() {
    TImageButton button;
    button.SetCaption(QStringLiteral("A rather long caption"));
    const QSize grown = button.size();
    // 77 is the width without picture and caption, so this proves that setting the caption made
    // the button grow.
    QVERIFY(grown.width() > 77);
    button.SetAutoSize(false);
    button.SetCaption(QStringLiteral("A"));
    QCOMPARE(button.size(), grown);
    // Switching auto-size on applies it at once to the caption set while it was off; no further
    // caption change is needed.
    button.SetAutoSize(true);
    QVERIFY(button.width() < grown.width());
  }

  void borders_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("color");
    // 30 x 20 button, left at x 0, right at x 29, bottom at y 19.
    QTest::newRow("raised right edge black")
        << int(btRaised) << QPoint(29, 10) << QColor(Qt::black);
    QTest::newRow("raised inner right gray")
        << int(btRaised) << QPoint(28, 10) << QColor(128, 128, 128);
    QTest::newRow("raised bottom black") << int(btRaised) << QPoint(10, 19) << QColor(Qt::black);
    QTest::newRow("lowered left gray") << int(btLowered) << QPoint(0, 10) << QColor(128, 128, 128);
    QTest::newRow("lowered inner left black")
        << int(btLowered) << QPoint(1, 10) << QColor(Qt::black);
    QTest::newRow("lowered inner top black")
        << int(btLowered) << QPoint(10, 1) << QColor(Qt::black);
    QTest::newRow("caved right white") << int(btCaved) << QPoint(29, 10) << QColor(Qt::white);
    QTest::newRow("caved third left white") << int(btCaved) << QPoint(2, 10) << QColor(Qt::white);
  }
  void borders() {
    QFETCH(int, type);
    QFETCH(QPoint, at);
    QFETCH(QColor, color);
    TImageButton button;
    button.SetAutoSize(false);
    button.resize(30, 20);
    // Green differs from the black, gray and white of the table, so an edge that was not painted
    // cannot pass for a border.
    button.SetBackColor(QColor(0, 200, 0));
    button.SetBorderType(TBorderTypes(type));
    QCOMPARE(QColor(Render(button).pixel(at)), color);
  }

  void flatButtonBorderOnlyWhenHoveredOrChecked() {
    TImageButton button;
    button.SetAutoSize(false);
    button.resize(30, 20);
    const QColor back(0, 200, 0);
    button.SetBackColor(back);
    button.SetFlatButton(true);
    // (29, 10) is on the right edge, black when a raised border is drawn, so the face colour here
    // means that there is none.
    QCOMPARE(QColor(Render(button).pixel(29, 10)), back);
    Hover(button, true);
    QVERIFY(button.Hovered());
    QCOMPARE(QColor(Render(button).pixel(29, 10)), QColor(Qt::black));
    Hover(button, false);
    QCOMPARE(QColor(Render(button).pixel(29, 10)), back);

    // The button is no longer hovered at this point, so the border that follows can come only from
    // the checked state.
    button.SetStyle(StCheckButton);
    button.SetChecked(true);
    QImage checked = Render(button);
    QVERIFY(QColor(checked.pixel(29, 10)) != back);  // border, lowered: the down look
    // The checked face replaces the green set with SetBackColor.
    QCOMPARE(QColor(checked.pixel(10, 10)), QColor(220, 220, 220));  // checked face
  }

  void checkButtonTogglesAndStaysDown() {
    TImageButton button;
    button.SetStyle(StCheckButton);
    QSignalSpy clicks(&button, &TImageButton::Click);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(button.Checked());
    QVERIFY(button.DownLook());
    // The mouse button is up again, so the pressed look comes from Checked and not from holding.
    QCOMPARE(button.Look(), TImageButton::lkPressed);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!button.Checked());
    QVERIFY(!button.DownLook());
    // Switching on and switching off each emit Click once.
    QCOMPARE(clicks.count(), 2);
    button.SetStyle(StButton);
    button.SetChecked(true);
    QVERIFY(!button.DownLook());  // only check styles take the down look from Checked
  }

  void looksChoosePictures() {
    TImageList list(16, 16);
    // The marker colour is picture 1, the pressed one, so finding it in the rendering proves that
    // the pressed picture is drawn and not the blue or the green one.
    for (QColor c : {QColor(Qt::blue), kMarker, QColor(Qt::green)}) {
      QPixmap p(16, 16);
      p.fill(c);
      list.Add(p);
    }
    TImageButton button;
    button.SetImageList(&list);
    button.SetImageIndex(0);
    button.SetPressedImageIndex(1);
    button.SetEnterImageIndex(2);
    QCOMPARE(button.PictureIndex(), 0);
    // Hovering alone picks the enter picture; the press that follows takes precedence over it
    // although the mouse is still inside.
    Hover(button, true);
    QCOMPARE(button.Look(), TImageButton::lkHot);
    QCOMPARE(button.PictureIndex(), 2);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(button.Look(), TImageButton::lkPressed);
    QCOMPARE(button.PictureIndex(), 1);
    QVERIFY(FindMarker(Render(button)).x() >= 0);
    // Dragged out while held: the down look goes, and comes back on return.
    QTest::mouseMove(&button, QPoint(100, 100));
    QVERIFY(!button.Hovered());
    QVERIFY(!button.DownLook());
    QTest::mouseMove(&button, QPoint(4, 4));
    QVERIFY(button.DownLook());
    // The spy starts after the press and the dragging, so the one click counted belongs to the
    // release.
    QSignalSpy clicks(&button, &TImageButton::Click);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(4, 4));
    QCOMPARE(clicks.count(), 1);
    QVERIFY(!button.Held());
    QVERIFY(!button.DownLook());

    // In stretch mode a pressed or hot look without its own picture shows none.
    button.SetImageAdjust(iaStretch);
    // The release was inside, so the button is still hovered and its look is hot. The index is -1
    // although the normal picture 0 is set: stretch mode does not fall back to it.
    button.SetEnterImageIndex(-1);
    QCOMPARE(button.PictureIndex(), -1);
  }

  void releaseOutsideIsNoClick() {
    TImageButton button;
    QSignalSpy clicks(&button, &TImageButton::Click);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(3, 3));
    // (200, 200) is well outside the 32 x 32 button.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
    QCOMPARE(clicks.count(), 0);
  }

  void imageClickAndTextChange() {
    TImageList list = SolidList(16, 16);
    TImageEdit edit;
    edit.SetImageList(&list);
    edit.SetImageIndex(0);
    edit.resize(120, 21);
    QSignalSpy clicks(&edit, &TImageEdit::ImageClick);
    QSignalSpy changes(&edit, &TImageEdit::Change);
    // The click goes to the inner button, and the edit passes it on as its own ImageClick.
    QTest::mouseClick(edit.Button(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
    // Text set from code counts as a change too, and is reported exactly once.
    edit.SetText(QStringLiteral("x"));
    QCOMPARE(changes.count(), 1);
  }

  // A sheet of buttons in every arrangement (also saved for people to look
  // at): laid out side by side without overlapping, each showing its picture,
  // with the path box below them showing its text.
  void sheetOfEveryArrangement() {
    // Declared before the sheet, so the image lists outlive the buttons that point at them.
    TFormImages images;
    QWidget sheet;
    sheet.setWindowTitle(QStringLiteral("Image controls"));
    auto* grid = new QGridLayout(&sheet);
    const struct {
      TImageAdjust adjust;
      const char* caption;
      TBorderTypes border;
      TImageButtonStyles style;
    } kinds[] = {
        {iaLeftOfText, "Add Media", btRaised, StButton},
        {iaRightOfText, "Explore", btRaised, StButton},
        {iaBottomOfText, "Search#Medias", btRaised, StButton},
        {iaTopOfText, "Up", btLowered, StButton},
        {IaCenter, "", btCaved, StButton},
        {iaNone, "Folders", btRaised, StCheckButton},
    };
    int column = 0;
    QList<TImageButton*> buttons;
    for (const auto& k : kinds) {
      // The sheet is the parent and deletes the button; the list above only keeps pointers for the
      // checks.
      auto* button = new TImageButton(&sheet);
      buttons.append(button);
      button->SetImageList(&images.MediaImagesLarge);
      // The remainder keeps the index inside the list even if there are more buttons than
      // pictures.
      button->SetImageIndex(column % kMediaTypePictureCount);
      button->SetImageAdjust(k.adjust);
      button->SetCaption(QString::fromLatin1(k.caption));
      button->SetBorderType(k.border);
      button->SetStyle(k.style);
      if (k.style == StCheckButton) button->SetChecked(true);
      // Auto-size has already fitted the button, and that size becomes the least the layout may
      // give it. The check after showing relies on this.
      button->setMinimumSize(button->size());
      grid->addWidget(button, 0, column++, Qt::AlignCenter);
    }
    auto* path = new TImageEdit(&sheet);
    path->SetImageList(&images.MediaImagesSmall);
    path->SetImageIndex(0);
    path->SetImageOffsetX(4);
    path->SetImageAdjust(iaLeftOfText);
    path->SetText(QStringLiteral("\\Music\\Rock\\album.zip\\"));
    path->setFixedHeight(21);
    grid->addWidget(new QLabel(QStringLiteral("Path"), &sheet), 1, 0);
    // After the loop column is 6, so the path box spans 5 columns, from 1 to the last, beside its
    // label in column 0.
    grid->addWidget(path, 1, 1, 1, column - 1);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    SaveScreenshot(sheet, QStringLiteral("image_controls"));

    int buttonsBottom = 0;
    for (int i = 0; i < buttons.size(); ++i) {
      TImageButton* b = buttons[i];
      QVERIFY(b->isVisible());
      QVERIFY(b->width() >= b->minimumWidth() && b->height() >= b->minimumHeight());
      // Starting at i + 1 compares each pair once and no button with itself.
      for (int j = i + 1; j < buttons.size(); ++j)
        QVERIFY2(!b->geometry().intersects(buttons[j]->geometry()),
                 qPrintable(QStringLiteral("buttons %1 and %2 overlap").arg(i).arg(j)));
      buttonsBottom = std::max(buttonsBottom, b->geometry().bottom());
      // The picture is part of what is drawn: without it the button looks different.
      const QImage withPicture = Render(*b);
      // The index is kept and put back, so the button has its picture again after the comparison.
      const int index = b->ImageIndex();
      b->SetImageIndex(-1);
      const QImage withoutPicture = Render(*b);
      b->SetImageIndex(index);
      QVERIFY2(withPicture != withoutPicture, qPrintable(QString::number(i)));
    }
    QVERIFY(buttons.last()->Checked());
    // Compared with the lowest bottom edge of all the buttons, since centred buttons of different
    // heights end at different places.
    QVERIFY(path->geometry().top() > buttonsBottom);
    QCOMPARE(path->Text(), QStringLiteral("\\Music\\Rock\\album.zip\\"));
  }
};

QTEST_MAIN(TestImageControls)
#include "tst_ImageControls.moc"
