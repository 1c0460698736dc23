// TKindBreakdownPage: the "By Kind" tab of the properties dialogs: files and
// bytes per kind of file (kxKindBreakdown.h) with a bar of each kind's share
// of the bytes. Its labels carry the names the language files translate
// (lblKindTitle, lblKindFilesTitle, lblKindBytesTitle, lblKind0..lblKind5 in
// the order of TkxFileKind).
#pragma once

#include <QWidget>

#include "engine/kinds/kxKindBreakdown.h"

class QLabel;
class QProgressBar;

namespace dorv {

class TKindBreakdownPage : public QWidget {
  Q_OBJECT

 public:
  explicit TKindBreakdownPage(QWidget* parent = nullptr);
  // Sets the English texts.
  void RetranslateUi();
  void ShowBreakdown(const TkxKindBreakdown& counts);

  QLabel* Files[kFileKindCount];
  QLabel* Bytes[kFileKindCount];
  QProgressBar* Shares[kFileKindCount];
};

}  // namespace dorv
