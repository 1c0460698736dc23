// The catalog tree: catalog folders and catalogs as they lie under the
// "Catalogs" folder of the data directory, the medias a catalog hands out, the
// depth-first walker over the tree and the holder of the active catalog.
//
// Layout on disk (below the data directory):
//
//   Catalogs/                 the root folder, PathName "Catalogs"
//     Music/                  a catalog folder: any directory, at any depth
//       CatFolder.ini         marker written when the program creates a folder
//       Rock.dat              the catalog "Rock" (PathName "Catalogs\Music\Rock"):
//       Rock.cat                its media table, contents file and tree file
//       Rock.tre
//
// Any plain file whose extension is ".dat" in any case is a catalog named after
// the file without its extension; its other two files are matched without
// regard to case ("Old.DAT" goes with "Old.CAT"). Other files are ignored.
//
// PathNames are relative and '\'-separated, the form stored in settings and
// search results. CatalogPathToNative is the one place that turns one into a
// file-system path.
//
// Node objects hold only names; medias are read on demand from the catalog's
// media table through the shared TkxMediaBase. Reloading the tree destroys
// every node: links to nodes (and medias) are invalid afterwards.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/kxFileOperations.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxObject.h"

namespace dorv {

class TkxMediaBase;
struct MediaRecord;
class TkxCatalog;
class TkxCatCatalog;
class TkxCatFolder;

// Name of the root folder, which is also the root's PathName.
inline constexpr const char* kCatalogsRootName = "Catalogs";
// Marker file written into folders the program creates; nothing reads it.
inline constexpr const char* kCatFolderMarker = "CatFolder.ini";

// The native path of a catalog path: dataDir + '/' + its '\'-separated
// components joined by '/'. Raises EkxError "Invalid catalog path: " + path
// when a component is empty, "." or "..", or holds '/' or NUL, so that no
// catalog path can reach outside the data directory.
std::string CatalogPathToNative(const std::string& dataDir, const std::string& pathName);

// What every node of one tree shares. Owned by the program object; it must
// outlive the tree.
struct TkxCatalogContext {
  std::string dataDir;                   // native folder that holds "Catalogs"
  TkxMediaBase* mediaBase = nullptr;     // reads the medias of catalogs
  IkxFileOperations* fileOps = nullptr;  // moves and deletes (to the trash)
};

// A failed internal check (a programming error, never bad input).
class EkxAssertionFailed : public std::logic_error {
 public:
  explicit EkxAssertionFailed(const std::string& message) : std::logic_error(message) {}
};

// ---- TkxMedia ---------------------------------------------------------------

// One media of a catalog as lists and dialogs pass it around.
class TkxMedia {
 public:
  // catalog must not be null ("Cannot create media whithout a catalog !").
  TkxMedia(TkxCatCatalog* catalog, int index);

  void AssignFromRecord(const MediaRecord& record);
  // The media type's display name; empty for a type outside the table.
  std::string GetMediaTypeName() const;
  // FormatByteSize(Size).
  std::string GetSizeText() const;

  TkxCatCatalog* Catalog;  // not owning
  int Index;               // record number in the catalog's media table
  std::string Name;
  uint8_t MediaType = 0;
  std::string Comments;
  int64_t Size = 0;
  int32_t CatStart = 0;
  int32_t CatEnd = 0;
  int32_t TreStart = 0;
  int32_t TreEnd = 0;
};

// Owning list of media slots; a slot may be empty (null) until its media is
// first asked for.
class TkxMedias {
 public:
  // Appends (possibly an empty slot) and returns the media.
  TkxMedia* Add(std::unique_ptr<TkxMedia> media);
  // Raises EkxError "List index out of bounds (n)" outside 0..Count()-1.
  TkxMedia* Items(int index) const;
  void SetItems(int index, std::unique_ptr<TkxMedia> media);
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

 private:
  void CheckIndex(int index) const;
  std::vector<std::unique_ptr<TkxMedia>> items_;
};

// ---- TkxCatalogIterator -------------------------------------------------------

// Walks every descendant of Root depth-first, a node before its children; Root
// itself is not visited. Pattern: First(); while (!IsDone()) { use Current();
// Next(false); }. The tree must not change during a walk.
class TkxCatalogIterator {
 public:
  explicit TkxCatalogIterator(TkxCatalog* root) : root_(root) {}
  void First();
  bool IsDone() const { return current_ == nullptr; }
  TkxCatalog* Current() const { return current_; }
  // skipChildren: pass false; true is the walk's own step back up the tree.
  void Next(bool skipChildren = false);
  // Ends the walk at once.
  void Stop() { current_ = nullptr; }
  TkxCatalog* Root() const { return root_; }

 private:
  TkxCatalog* root_;
  std::vector<TkxCatalog*> stack_;  // ancestors whose next siblings are still due
  TkxCatalog* current_ = nullptr;
};

// ---- TkxCatalog -------------------------------------------------------------

// Base of the tree's nodes. An operation a kind of node does not support
// raises EkxError "Catalog class <class> doesn't implement function '<op>'".
class TkxCatalog : public TkxObject {
 public:
  ~TkxCatalog() override;
  TkxCatalog(const TkxCatalog&) = delete;
  TkxCatalog& operator=(const TkxCatalog&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& ParentPath() const { return parentPath_; }
  // Next sibling in the parent folder; null for the last child and the root.
  TkxCatalog* Next() const { return next_; }
  const TkxCatalogContext& Context() const { return context_; }
  // The view item showing the node; owned by the view.
  void* TreeNode = nullptr;

  // ParentPath (without a trailing '\') + '\' + Name, or Name for the root.
  std::string GetPathName() const;
  // PathName without the leading "Catalogs\" (ignoring case): "Music\Rock".
  std::string GetRelativePathName() const;
  // The node's own folder or base path in the file system.
  std::string GetNativePath() const;
  // This node or the first descendant in walk order whose PathName (Name)
  // equals text exactly, case included; null when none.
  TkxCatalog* FindByPathName(const std::string& text);
  TkxCatalog* FindByName(const std::string& text);
  // The node's own walker, created on first use.
  TkxCatalogIterator& GetIterator();

  virtual int GetImageIndex() const { return -1; }
  virtual TkxMedia* GetMedia(int index);
  virtual TkxCatalog* GetItems(int index) const;
  virtual int GetItemsCount() const { return 0; }
  virtual int GetMediaCount() { return 0; }
  virtual void LoadCatalogFromDisk();
  // Moves the node's files to the trash. The tree is not changed: reload it.
  virtual void DeleteFromDisk() {}
  virtual void LoadMediasFromDisk();
  virtual void RemoveCatalog(TkxCatalog* child);
  // Folders only: appends the child and makes it the Next of the former last
  // child. Other nodes cannot hold children and report.
  virtual void AddCatalog(std::unique_ptr<TkxCatalog> child);
  virtual void AddMedia(std::unique_ptr<TkxMedia> media);
  virtual void ClearMedias() {}
  virtual void ClearCatalogs();
  // Moves the node's files into the folder's directory. The tree is not
  // changed: reload it.
  virtual void MoveToFolder(TkxCatFolder& folder);
  // Gives the node (a catalog's files, a folder's directory) the name newName
  // in the folder it is in. Raises EkxError, changing nothing, for the root,
  // for a name a catalog path cannot hold (NameFaultMessage's text), and for a
  // name another catalog or folder there has (ignoring case, as a catalog's
  // files are matched). The tree is not changed: reload it.
  virtual void RenameOnDisk(const std::string& newName);

 protected:
  TkxCatalog(std::string name, std::string parentPath, const TkxCatalogContext& context);
  [[noreturn]] void Reports(const char* operation) const;
  static void SetNext(TkxCatalog& node, TkxCatalog* next) { node.next_ = next; }

 private:
  template <typename Pred>
  TkxCatalog* FindFirst(Pred&& pred);

  std::string name_;
  std::string parentPath_;
  const TkxCatalogContext& context_;
  TkxCatalog* next_ = nullptr;  // not owning
  std::unique_ptr<TkxCatalogIterator> iterator_;
};

// A directory under the catalogs root (or the root itself).
class TkxCatFolder : public TkxCatalog {
 public:
  TkxCatFolder(std::string name, std::string parentPath, const TkxCatalogContext& context)
      : TkxCatalog(std::move(name), std::move(parentPath), context) {}
  const char* ClassName() const override { return "TkxCatFolder"; }

  int GetImageIndex() const override { return 3; }
  // Media number index of all catalogs below, catalogs in walk order; null
  // beyond the total.
  TkxMedia* GetMedia(int index) override;
  TkxCatalog* GetItems(int index) const override;
  int GetItemsCount() const override { return static_cast<int>(items_.size()); }
  int GetMediaCount() override;
  // Rebuilds the children from the directory, folders loaded at once, in
  // CompareText order of their names. A directory that cannot be listed has
  // no children; a directory met again below itself (a symbolic link loop)
  // is left out, as are names a catalog path cannot hold ('\').
  void LoadCatalogFromDisk() override;
  void DeleteFromDisk() override;
  void RemoveCatalog(TkxCatalog* child) override;
  void AddCatalog(std::unique_ptr<TkxCatalog> child) override;
  void ClearCatalogs() override;
  // The directory keeps its name unless the target holds one of that name,
  // then "Name (2)", "Name (3)"... Moving a folder into itself or below
  // itself raises EkxError; into its own parent does nothing.
  void MoveToFolder(TkxCatFolder& folder) override;
  void RenameOnDisk(const std::string& newName) override;

 private:
  void LoadFrom(std::vector<std::pair<dev_t, ino_t>>& ancestors);
  std::vector<std::unique_ptr<TkxCatalog>> items_;
};

// One catalog: the files base path + ".dat", ".cat" and ".tre".
class TkxCatCatalog : public TkxCatalog {
 public:
  TkxCatCatalog(std::string name, std::string parentPath, const TkxCatalogContext& context)
      : TkxCatalog(std::move(name), std::move(parentPath), context) {}
  const char* ClassName() const override { return "TkxCatCatalog"; }

  int GetImageIndex() const override { return 0; }
  // The index-th media not marked deleted, in table order (its Index is its
  // record number), read when first asked for.
  TkxMedia* GetMedia(int index) override;
  // Number of records of the media table not marked deleted (a media marked
  // deleted is shown nowhere), learnt when the slot list is empty.
  int GetMediaCount() override;
  void DeleteFromDisk() override;
  void LoadMediasFromDisk() override {}
  void AddMedia(std::unique_ptr<TkxMedia> media) override;
  void ClearMedias() override { medias_.Clear(); }
  // The three files move together under one base name free for all three
  // extensions in the target ("Rock", else "Rock (2)", ...); a failed move
  // puts back what was moved, so a catalog is never split.
  void MoveToFolder(TkxCatFolder& folder) override;
  // All its files take the new name, or none does (a failed rename puts back
  // what was renamed).
  void RenameOnDisk(const std::string& newName) override;

  TkxMedias& Medias() { return medias_; }
  // The catalog's existing files in the order .dat, .cat, .tre, each matched
  // without regard to case.
  std::vector<std::string> ExistingFiles(const char* const* extensions, int count) const;
  // The name index's segment files there are, each with its name beside the
  // catalog at basePath.
  std::vector<std::pair<std::string, std::string>> SegmentFilesTo(
      const std::string& basePath) const;

 private:
  TkxMedias medias_;
};

// The first media (in GetMedia order) of the node whose Name equals name
// exactly; null when none.
TkxMedia* FindMediaByName(TkxCatalog& node, const std::string& name);

// Creates the folder of a catalog path (and any missing above it) and writes
// its marker file "CatFolder.ini" ([CatFolder] with an empty CatFolder=). An
// existing folder is no error: its marker is written again.
void CreateCatalogFolder(const std::string& dataDir, const std::string& pathName);

// ---- TkxActiveCatalogSource ---------------------------------------------------

// Tells the engine objects which catalog the user works on.
class TkxActiveCatalogSource : public TkxObject {
 public:
  explicit TkxActiveCatalogSource(std::string dataDir) : dataDir_(std::move(dataDir)) {}
  const char* ClassName() const override { return "TkxActiveCatalogSource"; }

  // Not owning; clients are told in registration order.
  void AddClient(IkxCatalogClient& client) { clients_.push_back(&client); }
  // Every client's SetBaseName gets the node's native base path.
  void SetActiveCatalog(TkxCatalog& node);
  // The active node; invalid after the tree is reloaded until set again.
  TkxCatalog* ActiveCatalog() const { return active_; }
  // The PathName of the node last set (kept as text, so it stays readable
  // after a reload). Raises "ActiveCatalog no set" when none was set.
  std::string GetPathName() const;

 private:
  std::string dataDir_;
  std::vector<IkxCatalogClient*> clients_;
  TkxCatalog* active_ = nullptr;
  std::string activePath_;
};

}  // namespace dorv
