/*
 * Answers whether a catalogued media is mounted by looking for its drive under the locator's root,
 * and asks for it with a modal form, translated before it is shown.
 */
#include "common/MediaLocatorQt.h"

#include "forms/frmInsertMedia.h"
#include "kxEngine/kxCatalogs.h"
#include "settings/LanguageQt.h"

namespace dorv {

bool TInsertMediaLocator::IsMounted(TkxMediaBase& mediaBase, const TkxMedia& media,
                                    std::string& rootPath) {
  return FindMediaDrive(mediaBase, media.Index, rootPath, root_);
}

bool TInsertMediaLocator::AskForMedia(QWidget* parent, const TkxMedia& media) {
  // The form lives on the stack, so each round of asking starts with a new one.
  TFormInsertMedia form(dialogs_, images_, mediaBase_, parent);
  if (Languages) Languages->Translate(form, QStringLiteral("TFormInsertMedia"));
  return form.AskForMedia(media.Index);
}

}  // namespace dorv
