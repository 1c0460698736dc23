/*
 * Makes an HTML tooltip from a file's stored thumbnail, or an empty one when the media has no
 * store or the file no picture. TipOf finds or opens the facts of the media, looks the picture up
 * under the path StoredPathOf builds, and embeds it in the text.
 */
#include "windows/search/SearchHitTipsQt.h"

#include <QBuffer>
#include <QByteArray>

#include "windows/common/MediaFactsQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

TSearchHitTips::TSearchHitTips() = default;
TSearchHitTips::~TSearchHitTips() = default;

void TSearchHitTips::Clear() { medias_.clear(); }

// "\Data\Photos\" with "a.jpg" gives "Data\Photos\a.jpg"; an empty folder or one of backslashes
// alone gives just "a.jpg".
std::string StoredPathOf(const std::string& folder, const std::string& name) {
  size_t start = 0, end = folder.size();
  while (start < end && folder[start] == '\\') ++start;
  while (end > start && folder[end - 1] == '\\') --end;
  const std::string inside = folder.substr(start, end - start);
  return inside.empty() ? name : inside + '\\' + name;
}

QString TSearchHitTips::TipOf(const std::string& basePath, const std::string& mediaName,
                              const std::string& folder, const std::string& name) {
  // The line break keeps the two parts of the key apart, so "ab" with "c" and "a" with "bc" stay
  // different.
  std::unique_ptr<TMediaFacts>& facts = medias_[basePath + '\n' + mediaName];
  if (!facts) {
    facts = std::make_unique<TMediaFacts>();
    facts->Open(basePath, mediaName);
  }
  // Facts without a store stay in the map too, so later tooltips do not open them again before
  // Clear.
  if (!facts->HasStore()) return {};
  const QPixmap& picture = facts->ThumbnailOf(StoredPathOf(folder, name));
  if (picture.isNull()) return {};
  // A tooltip is a rich text of its own: the picture goes in as a data URL.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 85);
  return QStringLiteral("<p>") + FromCatalogText(name).toHtmlEscaped() +
         QStringLiteral("</p><img src=\"data:image/jpeg;base64,") +
         QString::fromLatin1(png.toBase64()) + QStringLiteral("\">");
}

}  // namespace dorv
