// The pictures shared by all windows: toolbar pictures, media type pictures
// in three sizes, the catalog tree's pictures, the logo and the program icon.
// One instance is made by the program's owner object (tests make their own);
// it is not a window, only a holder of image lists.
#pragma once

#include <QIcon>
#include <QPixmap>

#include "windows/controls/ImageList.h"

namespace dorv {

// Registers the program's bundled pictures (":/dorv/...") with Qt. The resource
// file is compiled into a static library, where nothing else would pull it in;
// everything that loads a bundled picture calls this first. Safe to repeat.
void EnsureDorvResources();

// Indexes into TFormImages::ToolBarImages. Some are fixed because windows name
// them by number: the catalog picture (2), edit media (7), the explorer's
// back, forward, view style, up, properties and folders buttons (26 to 31) and
// the add-folder picture (35).
enum TToolBarImage {
  tbiExit = 0,
  tbiAbout = 1,
  tbiAddCatalog = 2,
  tbiDeleteCatalog = 3,
  tbiAddMedia = 4,
  tbiDeleteMedia = 5,
  tbiMediaProperties = 6,
  tbiEditMedia = 7,
  tbiSearchMedias = 8,
  tbiExploreMedia = 9,
  tbiLanguages = 10,
  tbiWebPage = 11,
  tbiClose = 12,
  tbiShowFilters = 13,
  tbiGridLines = 14,
  tbiTextReport = 15,
  tbiWriteToText = 16,
  tbiOpen = 17,
  tbiSearch = 18,
  tbiFilter = 19,
  tbiAddToSearch = 20,
  tbiCatalog = 21,
  tbiCatalogFolder = 22,
  tbiMedia = 23,
  tbiFolder = 24,
  tbiFile = 25,
  tbiBack = 26,
  tbiForward = 27,
  tbiViewStyle = 28,
  tbiUp = 29,
  tbiProperties = 30,
  tbiFolders = 31,
  tbiArchive = 32,
  tbiDelete = 33,
  tbiNewCatalog = 34,
  tbiAddFolder = 35,
};
constexpr int kToolBarImageCount = 36;

// Number of media types with a picture: index = MediaType (0 CD-ROM, 1 hard
// disk, 2 zip disk, 3 audio CD, 4 floppy 3.5, 5 floppy 5.25, 6 network,
// 7 DVD, 8 RAM disk).
constexpr int kMediaTypePictureCount = 9;

// Pictures of the catalog tree: a catalog shows image 0, a folder image 3.
enum TTreeImage { triCatalog = 0, triCatalogSelected = 1, triFolderSelected = 2, triFolder = 3 };

class TFormImages {
 public:
  TFormImages();

  TImageList ToolBarImages{48, 32};     // kToolBarImageCount pictures
  TImageList MediaImages{24, 24};       // one per media type
  TImageList MediaImagesLarge{32, 32};  // one per media type
  TImageList MediaImagesSmall{16, 16};  // one per media type (tree and path box pictures)
  TImageList Images{32, 32};            // 0: the media explorer's icon
  TImageList TreeImages{48, 48};        // TTreeImage

  // New pictures owned by the caller. Out-of-range indexes give null pictures.
  QPixmap ToolBarBitmap(int index) const { return ToolBarImages.Pixmap(index); }
  QIcon ImageIcon(int index) const { return Images.Icon(index); }
  QPixmap MediaLargeBitmap(int index) const { return MediaImagesLarge.Pixmap(index); }

  // The logo of the splash and about windows (486 x 135).
  static QPixmap Logo();
  // The program's icon in every bundled size.
  static QIcon AppIcon();
};

}  // namespace dorv
