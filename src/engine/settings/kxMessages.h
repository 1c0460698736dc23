// The named message texts: texts the engine and the windows show in boxes and status bars,
// built in in English and replaced at start-up by the chosen language's texts.
//
// Callers name a text with the constants of namespace dorv::msg (msg::SNoMatchFound), so a
// misspelt name does not compile. "%0:s" marks the first argument (FormatMessageText); line
// breaks inside a text are CR LF.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/store/kxStringList.h"

// The table, in the order the texts are loaded: name and English text.
#define DORV_MESSAGE_TEXTS(X)                                                                  \
  X(SMedias, "Medias")                                                                         \
  X(SMedia, "Media")                                                                           \
  X(SCatalog, "Catalog")                                                                       \
  X(SCatalogs, "Catalogs")                                                                     \
  X(STotalSize, "Total Size")                                                                  \
  X(SFolder, "Folder")                                                                         \
  X(SAddingMedia, "Adding Media")                                                              \
  X(SToCatalog, "to catalog")                                                                  \
  X(SMustTyeMediaName, "You must type a media name !")                                         \
  X(SYouMustSelectOrFillInAMediaType, "You must select or fill in a media type !")             \
  X(SNotReady, "not ready.")                                                                   \
  X(SAlreadyExists, "already exists")                                                          \
  X(SWasSuccesfullyCatalogued, "was successfully catalogued to DataBase")                      \
  X(SContinueAdding, "Continue Adding ?")                                                      \
  X(SAddFromDrive, "&Add from drive")                                                          \
  X(SPluginWarning,                                                                            \
    "Warning: No Plugin was found on plugins folder\r\n"                                       \
    "The content of zips and rar files will no be catalogued.\r\n"                             \
    "The plugins folder must exist in the same folder as the dorv executable\r\n"              \
    "Try reinstalling the application to correct this problem.")                               \
  X(SAreYouSureDeleteMedia, "Are you Sure you want to delete the following media(s)")          \
  X(SMediaSuccesfullyDeleted,                                                                  \
    "Medias successfully deleted and catalog re-arranged and defragmented.")                   \
  X(SCatalogWillBeDeleted,                                                                     \
    "The catalog %0:s will be deleted\r\n"                                                     \
    "You will lose all catalogued medias !!\r\n"                                               \
    "Are you Sure ?")                                                                          \
  X(SSearching, "Searching")                                                                   \
  X(SNoMatchFound, "No Match Found.")                                                          \
  X(SSearchedTime, "Searched in %0:s seconds.")                                                \
  X(SLastElapsed, "Last Elapsed Time")                                                         \
  X(STotalMatches, "Total Matches")                                                            \
  X(SDirs, "Dirs")                                                                             \
  X(SDirAndFiles, "Dir And Files")                                                             \
  X(SFiles, "Files")                                                                           \
  X(SName, "Name")                                                                             \
  X(SPath, "Path")                                                                             \
  X(SAll, "All")                                                                               \
  X(SThat, "That")                                                                             \
  X(SIsNotEqual, "Is NOT Equal To")                                                            \
  X(SIsEqualTo, "Is Equal To")                                                                 \
  X(SDontContains, "Don't Contains")                                                           \
  X(SContains, "Contains")                                                                     \
  X(SDontStarts, "Don't Starts With")                                                          \
  X(SStarts, "Starts With")                                                                    \
  X(SDontEnds, "Don't Ends With")                                                              \
  X(SEnds, "Ends With")                                                                        \
  X(SInField, "in Field")                                                                      \
  X(SAnd, "And")                                                                               \
  X(SCreateCatFolder, "Create CAT Folder")                                                     \
  X(SFolderName, "Folder Name:")                                                               \
  X(SDeletingMedia, "Deleting the media %0:s and compacting the catalog...")                   \
  X(SWritingFile, "Writing %0:s ...")                                                          \
  X(SFindName, "Find the next name containing:")                                               \
  X(SNameNotFound, "No name in this folder contains \"%0:s\".")                                \
  X(SFolderNotInMedia, "The folder %0:s is not in the media %1:s.")                            \
  X(SDir, "Dir")                                                                               \
  X(STotalFileSize, "Total File Size")                                                         \
  X(SArchivesCutShort,                                                                         \
    "The listing of these archives was cut short by a bound (entries, size, time or "          \
    "nesting depth); what was read before it is catalogued:")                                  \
  X(SMountPointsNotEntered,                                                                    \
    "These folders are mount points of other volumes; they were catalogued empty:")            \
  X(SUpdatingMedia, "Updating Media")                                                          \
  X(SCancelUpdateQuestion,                                                                     \
    "Are you sure you want to cancel updating this media ?\r\n\r\n"                            \
    "Note: if You Cancel, the catalog keeps the media as it was.")                             \
  X(SUpdateCanceled, "Updating media canceled by user. The catalog was not changed.")          \
  X(SFoldersNotRelisted,                                                                       \
    "%0:s folders whose modification time had not changed were not listed again: a file "      \
    "changed in place there is not seen. Update with \"Read every folder again\" to see it.")  \
  X(SNameBreaksFields,                                                                         \
    "A name cannot begin or end with a blank, nor contain ';', '\\', ':' or control "          \
    "characters.")                                                                             \
  X(SNot, "NOT")                                                                               \
  X(SSizeAtLeast, "Size At Least")                                                             \
  X(SSizeAtMost, "Size At Most")                                                               \
  X(SModifiedFrom, "Modified From")                                                            \
  X(SModifiedTo, "Modified Up To")                                                             \
  X(SKindIs, "Kind Is")                                                                        \
  X(SMarkedWith, "Marked")                                                                     \
  X(SMarkTagsPrompt, "Tags, one word each, separated by blanks:")                              \
  X(SMarkNotePrompt, "Note (empty: none):")                                                    \
  X(SMarkTags, "Tags")                                                                         \
  X(SMarkRating, "Rating")                                                                     \
  X(SMarkNote, "Note")                                                                         \
  X(SKindImage, "Pictures")                                                                    \
  X(SKindAudio, "Audio")                                                                       \
  X(SKindVideo, "Video")                                                                       \
  X(SKindDocument, "Documents")                                                                \
  X(SKindArchive, "Archives")                                                                  \
  X(SKindOther, "Other Files")                                                                 \
  X(SKindFolder, "Folders")                                                                    \
  X(SSizeMapLayingOut, "Laying out the map...")                                                \
  X(SDuplicateTotals, "%0:s groups, %1:s files, %2:s reclaimable")                             \
  X(SNoSizeText, "\"%0:s\" is no size: bytes, or with K, M or G (1.5M, 700K).")                \
  X(SMatchesPattern, "Matches Pattern")                                                        \
  X(SInstantFound, "%0:s found")                                                               \
  X(SInstantFirst, "The first %0:s shown: Enter searches for all")                             \
  X(SInstantUnindexed, "%0:s catalogs without a name index: Enter searches them too")          \
  X(SInstantShort, "Type three letters or more, or press Enter to search")                     \
  X(SDriveKinds,                                                                               \
    "Unknown|Error|Removable Disk|Local Disk|"                                                 \
    "Remote Disk|CD-ROM|Ram Disk")                                                             \
  X(SOpenFailedTitle, "Cannot Open")                                                           \
  X(SOpenFailed, "No program on this desktop opens it. Open it by hand, or copy its path:")    \
  X(SCopyPath, "&Copy path")                                                                   \
  X(SClose, "&Close")                                                                          \
  X(SInsideArchive, "%0:s is inside the archive %1:s.\r\nThe archive is opened in its place.") \
  X(SMediaChanged, "The media has changed since last catalog.\r\nCannot find path:")           \
  X(SInstantIn, "in %0:s")                                                                     \
  X(SMountKnown, "%0:s '%1:s' is mounted: catalogued as %2:s in %3:s, %4:s")                   \
  X(SMountNew, "New volume '%0:s' (%1:s)")                                                     \
  X(SMountUsbStick, "USB stick")                                                               \
  X(SMountUpdate, "&Update")                                                                   \
  X(SMountExplore, "&Explore")                                                                 \
  X(SMountAdd, "&Add to catalog...")                                                           \
  X(SMountIgnore, "&Ignore")                                                                   \
  X(SMountPickCatalog,                                                                         \
    "Select the catalog to add the volume to, then press Add to catalog... again.")            \
  X(SMountUpdated, "%0:s in %1:s was updated: %2:s added, %3:s removed, %4:s changed")         \
  X(SMountUpdateFailed, "Updating %0:s in %1:s failed: %2:s")                                  \
  X(SMountShowChanges, "&Show changes")                                                        \
  X(SAgoToday, "today")                                                                        \
  X(SAgoDays, "%0:s days ago")                                                                 \
  X(SAgoMonth, "a month ago")                                                                  \
  X(SAgoMonths, "%0:s months ago")                                                             \
  X(SAgoYear, "a year ago")                                                                    \
  X(SAgoYears, "%0:s years ago")                                                               \
  X(SFolderCatalogued,                                                                         \
    "The folder %0:s is catalogued in this catalog already, as the media %1:s.\r\n"            \
    "Add it again?")                                                                           \
  X(SCancelAddQuestion,                                                                        \
    "Are you sure you want to cancel adding this media ?\r\n\r\n"                              \
    "Note: if You Cancel, this media will not be catalogued.")                                 \
  X(SAddCanceled, "Adding media canceled by user. The media was not catalogued.")              \
  X(SDuplicateTotalsOneGroup, "%0:s group, %1:s files, %2:s reclaimable")                      \
  X(SCsvFiles, "CSV files")                                                                    \
  X(STabSeparatedFiles, "Tab-separated text")                                                  \
  X(SHtmlReport, "HTML report")                                                                \
  X(SJsonLines, "JSON Lines")                                                                  \
  X(SSelectFolder, "Select")                                                                   \
  X(SReadingMetadata, "Reading metadata: %0:s of %1:s files")                                  \
  X(SMakingThumbnails, "Making thumbnails: %0:s of %1:s pictures")                             \
  X(SFactsNotRead, "The metadata or thumbnail of these files could not be read:")              \
  X(SFactsNotKept, "The metadata could not be kept: %0:s")                                     \
  X(SFactLabels,                                                                               \
    "Taken|Camera|Lens|Width|Height|Orientation|Latitude|Longitude|Artist|Album|Title|"        \
    "Track|Year|Genre|Duration|Bit rate|Codec|Frame rate")                                     \
  X(SNoFacts, "No metadata kept for this file")                                                \
  X(SFolderWillBeDeleted,                                                                      \
    "The catalog folder %0:s will be deleted with every catalog it holds\r\n"                  \
    "You will lose all catalogued medias !!\r\n"                                               \
    "Are you Sure ?")                                                                          \
  X(SFileWritten, "The file was written:\r\n%0:s")                                             \
  X(SRecentSearches, "Recent searches")                                                        \
  X(SSavedSearches, "Saved searches")                                                          \
  X(SSaveSearch, "&Save this search...")                                                       \
  X(SSearchName, "Name of the search:")                                                        \
  X(SClearRecent, "&Clear recent searches")                                                    \
  X(SPlainFile, "File")                                                                        \
  X(SExtensionFile, "%0:s File")                                                               \
  X(SMediaTypeNames,                                                                           \
    "CD-ROM|Hard Disk (HD)|ZIP DISK|CD-Audio|Floppy Disk 3.5|Floppy Disk 5.25|NetWork|"        \
    "DVD-ROM|RAM DISK")                                                                        \
  X(SSize, "Size")                                                                             \
  X(SVerifyTitle, "Media Verified")                                                            \
  X(SVerifyColumns, "Found|Path|Reason")                                                       \
  X(SVerifyKinds, "Differs|Missing|New")                                                       \
  X(SVerifyFilter, "All files|Differ|Missing|New")                                             \
  X(SVerifyShow, "Show:")                                                                      \
  X(SVerifyTotals, "%0:s unchanged, %1:s differ, %2:s missing, %3:s new, %4:s not hashed")     \
  X(SVerifyChangedWhileRead, ", %0:s changed while read")                                      \
  X(SVerifyStopped, " (stopped before the end)")                                               \
  X(SVerifyProgressTitle, "Verifying Media...")                                                \
  X(SVerifyProgress, "Verifying media %0:s...")                                                \
  X(SVerifyReadFrom, "Read the media from:")                                                   \
  X(SExportButton, "&Export...")                                                               \
  X(SCollections, "Collections")

namespace dorv {

namespace msg {
// Turns one table row into a constant whose value is its own name, not its text:
// msg::SNoMatchFound holds "SNoMatchFound", and the words "No Match Found." come only from
// TkxMessages::Text. Showing a constant directly would therefore put the identifier on the screen.
// The english parameter is accepted because the table passes two arguments, and is dropped here.
// The closing semicolon belongs to the macro, since the rows have no separator between them. Being
// inline constexpr, a constant may be defined in this header and included by many sources without
// clashing at link time.
#define DORV_MESSAGE_NAME(name, english) inline constexpr std::string_view name = #name;
// Expands the table once, so a new row is enough to get a new constant, and a repeated name stops
// the build as a redefinition. When editing the rows, end each with a backslash except the last; a
// row appended at the end needs one added to the row before it. A "//" comment cannot stand
// between rows, because lines are spliced before comments are removed and it would swallow the row
// that follows. Text split over several literals is still one argument, as no comma stands between
// the pieces, and commas inside quotes do not count.
DORV_MESSAGE_TEXTS(DORV_MESSAGE_NAME)
#undef DORV_MESSAGE_NAME
}  // namespace msg

// The built-in language.
inline constexpr int kDefaultLanguageID = 1033;  // English (United States)
// The name that belongs to the ID above, so the two have to change together. The settings use a
// different number for a language that was not set: LanguageID defaults to -1 there, not to 1033,
// which keeps "nothing stored" distinct from a stored choice of English.
inline constexpr std::string_view kDefaultLanguageName = "English";

// One row of the table in a form that code can walk at run time, where the constants of namespace
// msg can only be named one by one. Both members are views and own no characters. A row over
// string literals stays valid for the whole run, but one built over a temporary std::string would
// dangle as soon as that string is gone. Texts that come from a language file therefore do not
// belong here; TkxMessages keeps those in strings of its own.
struct TkxMessageText {
  // The key of the row, spelled like the constant in namespace msg and like the name half of a
  // TkxNamedTexts pair. Since lookups ignore ASCII case, two rows must not differ in case alone:
  // the compiler would accept both constants, but a lookup could not tell them apart. Renaming a
  // row also renames the key that language files have to use; a file that still has the old name
  // then counts as giving no text for it, and the English default is shown.
  std::string_view Name;
  // The default text, with its markers still in place. FormatMessageText fills them by number, so
  // "Searched in %0:s seconds." with the single argument "3" gives "Searched in 3 seconds.", and a
  // translation may put %1:s before %0:s. Callers pass arguments by position, so renumbering
  // markers here changes what every translation shows. Some texts are lists with '|' between
  // entries, such as "Differs|Missing|New"; the entries carry no key, so their number and order
  // are part of the meaning and a translation has to keep both.
  std::string_view English;
};
// Every message text with its English default, in the table's order.
const std::vector<TkxMessageText>& MessageTextTable();

// Named texts as pairs (name, text), the form a language file's constants take.
using TkxNamedTexts = std::vector<std::pair<std::string, std::string>>;

// The message texts of one run. Holds the English texts until Load replaces them; the owner
// object keeps one and loads it once at start-up.
class TkxMessages {
 public:
  // Leaves the object ready for use before any language is loaded, with one English text for each
  // row. That matters for errors raised early in start-up, when Load has not run yet. Load and
  // Reset then change texts but not how many there are, so a name of the table has a text at every
  // moment of the object's life.
  TkxMessages();

  // The text of a name of the table (names compare ignoring ASCII case). A name outside the
  // table is a programming error and raises EkxError.
  const std::string& Text(std::string_view name) const;
  // Sets every text of the table, in the table's order: the text the constants give for its
  // name, the English default when they give none. Names outside the table are ignored.
  void Load(const TkxNamedTexts& constants);
  // Back to English.
  void Reset();

 private:
  // Entry i is the current text of row i, so with the table as it stands SMedias is entry 0,
  // SMedia entry 1 and SCatalog entry 2. The size has to equal the table's at all times, or a row
  // found by name would index past the end. The strings are owned here, which lets the pairs given
  // to Load go away afterwards. Text hands out a reference instead of a copy, so a caller should
  // not keep one across Load or Reset: the words behind it may change, or the reference may no
  // longer be valid.
  std::vector<std::string> texts_;  // parallel to MessageTextTable()
};

// Replaces "%<n>:s" by args[n] and "%%" by "%"; a marker without an argument stays as it is.
std::string FormatMessageText(std::string_view format, const TStringList& args);

}  // namespace dorv
