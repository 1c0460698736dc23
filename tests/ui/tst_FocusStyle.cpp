// The keyboard focus frame of the program's style: two pixels in the
// selection colour, in the selected text's colour on a selected row.
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QtTest>

#include "windows/common/FocusStyleQt.h"

using namespace dorv;

// Checks the focus frame at two levels: first the style alone, painting the primitive into a
// transparent image from a hand-built option, then a shown list with the style set for the whole
// application. Both tests put their own highlight colours into the palette, so the compared pixels
// do not depend on the desktop theme. The second test needs an active window before it can give
// the list the focus.
class TestFocusStyle : public QObject {
  Q_OBJECT

 private slots:
  void focusFrameIsTwoPixelsInTheSelectionColour_data() {
    QTest::addColumn<bool>("selected");
    QTest::newRow("plain row") << false;
    QTest::newRow("selected row") << true;
  }
  void focusFrameIsTwoPixelsInTheSelectionColour() {
    QFETCH(bool, selected);
    TFocusStyle style;
    QStyleOptionFocusRect option;
    option.rect = QRect(0, 0, 40, 20);
    option.state = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    if (selected) option.state |= QStyle::State_Selected;
    option.palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    option.palette.setColor(QPalette::HighlightedText, QColor(250, 250, 250));
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
      // The inner block destroys the painter, and so ends the painting, before the image's pixels
      // are read.
      QPainter painter(&image);
      style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
    }
    const QColor want = selected ? QColor(250, 250, 250) : QColor(0, 0, 200);
    // Columns 0 and 1 are the left side, 39 and 38 the right side, rows 0 and 1 the top, and row
    // 19 the last of the 20.
    for (const QPoint at : {QPoint(0, 10), QPoint(1, 10), QPoint(20, 0), QPoint(20, 1),
                            QPoint(39, 10), QPoint(38, 10), QPoint(20, 19)})
      QCOMPARE(image.pixelColor(at), want);
    QCOMPARE(image.pixelColor(QPoint(20, 10)).alpha(), 0);  // the inside stays as it was
  }

  // A real list with the focus: its current row carries the frame.
  void theFocusedRowOfAListShowsTheFrame() {
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new TFocusStyle);
    QListWidget list;
    list.addItems({QStringLiteral("one"), QStringLiteral("two")});
    QPalette palette = list.palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    palette.setColor(QPalette::HighlightedText, QColor(250, 250, 250));
    list.setPalette(palette);
    list.resize(200, 100);
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    list.setFocus();
    list.setCurrentRow(1, QItemSelectionModel::NoUpdate);  // current, not selected
    QTRY_VERIFY(list.hasFocus());
    const QRect row = list.visualItemRect(list.item(1));
    const QImage shot = list.viewport()->grab().toImage();
    // One pixel in from the left is the inner of the frame's two columns.
    QCOMPARE(shot.pixelColor(row.left() + 1, row.center().y()), QColor(0, 0, 200));
  }
};

QTEST_MAIN(TestFocusStyle)
#include "tst_FocusStyle.moc"
