// TSearchHitTips: the tooltip of a search hit's name with the thumbnail the
// side store keeps of it (windows/common/MediaFactsQt.h), shown with the
// media absent. The store of each catalog and media is opened once, when a
// tooltip of one of its hits is first asked for, and kept until Clear (new
// results).
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>

namespace dorv {

class TMediaFacts;

class TSearchHitTips {
 public:
  TSearchHitTips();
  ~TSearchHitTips();

  // The rich-text tooltip of the file name in folder (a path within the
  // media, as the result line has it) of the media mediaName of the catalog
  // at basePath: the name above its thumbnail. Empty when it has none.
  QString TipOf(const std::string& basePath, const std::string& mediaName,
                const std::string& folder, const std::string& name);
  void Clear();

 private:
  std::map<std::string, std::unique_ptr<TMediaFacts>> medias_;
};

// The stored path of a file (kxFactsStore.h) from a result line's folder
// ("\Data\Photos\", "Data\Photos" or "") and name.
std::string StoredPathOf(const std::string& folder, const std::string& name);

}  // namespace dorv
