// The commands of dorv-cli with their arguments, options and examples: what the parser
// accepts, what --help prints, and what the manual page and the shell completion follow.
#include <string>

#include "cli/CliCommands.h"

namespace dorv::cli {

namespace {

// Describes each command as constant data, so nothing runs here: option rows are gathered into
// arrays, the arrays are named by the rows of kCommands, and Commands() hands the whole table out
// as a span. A row ties the words a user types to a Run... function, which gets the CliContext
// with the parsed options and returns the exit status. Several commands share one option array, so
// an option added to such an array appears in each of them, and each of their functions has to
// deal with it. The help texts also state defaults and limits that the functions must keep to.
constexpr CliOptionDef kJson{"json", nullptr, "one JSON object a line (see dorv-cli(1))"};
// A null second field marks a switch that takes no value; a string there, such as "NAME" or
// "on|off", is the value's placeholder or its choices in the help. kJson and kTsv are copied into
// the arrays below, so their wording is changed here once for every command that offers them. They
// must stay above those arrays, which are built from them.
constexpr CliOptionDef kTsv{"tsv", nullptr, "tab-separated, sizes in bytes"};

// For commands that offer JSON beside their ordinary output but no tab-separated form: catalogs,
// info, props, tags, locate, update-mounted and collections. A --tsv for just one of them needs
// that command's row to name another array, since adding it here would offer it in all seven.
constexpr CliOptionDef kListOptions[] = {kJson};
// Shared by medias, volumes and ls, whose results are rows of columns. Commands with options of
// their own list kTsv and kJson in their own arrays instead, because a row of kCommands names a
// single array.
constexpr CliOptionDef kTableOptions[] = {kJson, kTsv};

// Where a row ends in two numbers, they are the lowest and highest value, and the help text states
// the same range in words; change both together. For --type they are 0 and 7, so the 7 in the
// example of add is the highest type there is. A '\n' inside a help text only separates its lines:
// the last line has none, unlike the details in kCommands, where every line ends with one.
constexpr CliOptionDef kAddOptions[] = {
    {"name", "NAME", "the media's name (default: the next free number)"},
    {"type", "N", "media type 0-7 (default 0)", 0, 7},
    {"type-text", "TEXT", "type text (default: the type's name)"},
    {"comments", "TEXT", "comments"},
    {"dirs-only", nullptr, "below the root record folders only"},
    {"no-archives", nullptr, "do not list the contents of archives"},
    {"threads", "N",
     "walk with at most N threads, 1-16 (default: one per\n"
     "core; one on optical discs and network shares)",
     1, 16},
    {"metadata", nullptr, "read the metadata of pictures, music and videos"},
    {"thumbnails", nullptr, "make thumbnails of pictures (at most 256 pixels)"},
    {"hash", nullptr, "take the content hash of every file (outside archives)"},
};

// No option here has a default, because a field that is not given keeps its value, and the command
// wants at least one of them. An empty --location is therefore not the same as leaving it out: the
// first clears the place, the second keeps it. The limits of --type-text and --comments count
// bytes, not characters, so in UTF-8 a text with accented letters reaches them sooner. They stand
// in the help text alone, while --type also carries its range as numbers.
constexpr CliOptionDef kEditOptions[] = {
    {"type", "N", "media type 0-7", 0, 7},
    {"type-text", "TEXT", "type text (at most 50 bytes)"},
    {"comments", "TEXT", "comments (at most 255 bytes)"},
    {"location", "TEXT", "where the media is kept (\"Shelf 2, box 7\"; empty clears)"},
    {"auto-update", "on|off", "update the media when its volume is mounted (watch)"},
};

// Both --archives and --no-archives are here, though add has only the second: an update starts
// from the options of the media's add, so either choice may be the one to override. In add,
// listing archives is already the default. --full exists because a folder's modification time
// changes when entries are added, removed or renamed in it, but not when a file's contents are
// rewritten in place; a 10 KB file that grows to 12 KB that way is missed without it.
constexpr CliOptionDef kUpdateOptions[] = {
    {"dry-run", nullptr, "tell what changed without writing the catalog"},
    {"full", nullptr,
     "read every folder again (default: a folder whose modification\n"
     "time has not changed keeps its listing, so a file changed in\n"
     "place there is not seen)"},
    {"list", nullptr,
     "one line per change on stdout: '+ path', '- path',\n"
     "'~ path' (folders end with '/'), '> old -> new' (moved)"},
    kJson,
    {"dirs-only", nullptr, "below the root record folders only"},
    {"archives", nullptr, "list the contents of archives"},
    {"no-archives", nullptr, "do not list the contents of archives"},
    {"metadata", nullptr, "read the metadata of pictures, music and videos again"},
    {"thumbnails", nullptr, "make the thumbnails of pictures again"},
    {"hash", nullptr, "take the content hashes of the files that have none"},
};

// Used by both hash and verify, which read file contents from the media. The upper limit is 64
// here but 16 for the walk of add, so the two --threads options are not interchangeable and cannot
// share a row.
constexpr CliOptionDef kHashOptions[] = {
    {"threads", "N",
     "read with at most N threads, 1-64 (default: one per\n"
     "core; one file at a time on a rotating disk)",
     1, 64},
};

// Serves search and also collection, whose save action takes a search's words and options and
// whose show action takes --tsv and --json. The options fall into two sorts. Those marked "this
// step only" end with their step, while --files, --pos, --field and the like carry over. With
// --min-size 1M beach --add --pos ends .jpg, the limit of 1,048,576 bytes holds for "beach" alone,
// and the added .jpg hits may be of any size. A new option's text should say which sort it is.
constexpr CliOptionDef kSearchOptions[] = {
    {"dirs", nullptr, "folders only (kept by the steps after)"},
    {"files", nullptr, "files only"},
    {"all", nullptr, "folders and files (default)"},
    {"dont", nullptr, "negate the test"},
    {"do", nullptr, "do not negate it (default)"},
    {"pos", "equal|contains|starts|ends", "where a word stands (default contains)"},
    {"field", "name|path|media", "what a word is tested on (default name)"},
    {"mode", "normal|and|or", "several words: one text, all, any (default and)"},
    {"exact-accents", nullptr, "accents must match (default: ignored)"},
    {"min-size", "SIZE",
     "at least so many bytes, or with K, M, G (1024s); a\n"
     "folder counts the files below it (this step only)"},
    {"max-size", "SIZE", "at most so many bytes (this step only)"},
    {"newer", "YYYY-MM-DD", "modified on or after that day (this step only)"},
    {"older", "YYYY-MM-DD", "modified on or before that day (this step only)"},
    {"kind", "image|audio|video|document|archive|other|folder",
     "files of that kind, or folders (this step only)"},
    {"regex", "PATTERN",
     "a regular expression on the --field text, case\n"
     "ignored unless it says (?-i) (this step only)"},
    {"add", nullptr, "the words after it add to the list"},
    {"filter", nullptr, "the words after it narrow the last list"},
    kTsv,
    kJson,
    {"sort", "COLUMN", "name, size, type, media, path, modified or catalog"},
    {"desc", nullptr, "with --sort: descending"},
};

// Without --update a known media is only reported when its volume appears, unless it was set to
// edit --auto-update on; the switch extends the updating to every known media of NODE.
constexpr CliOptionDef kWatchOptions[] = {
    {"update", nullptr, "catalogue again each known media when its volume is mounted"},
    kJson,
};

// Without the switch the command returns as soon as the mount is ready, and the file system stays
// until it is unmounted.
constexpr CliOptionDef kMountOptions[] = {
    {"foreground", nullptr, "stay in the foreground (log on stderr) until unmounted"},
};

// Has its own --threads row with the range 1-64 of kHashOptions, since the help text there speaks
// of rotating disks and this one does not. A change to one range does not reach the other. There
// is no --json here.
constexpr CliOptionDef kWhereOptions[] = {
    {"in", "NODE", "look in that catalog or catalog folder only (default: all)"},
    {"threads", "N", "read with at most N threads, 1-64 (default: one per core)", 1, 64},
    kTsv,
};

// In the choices of --by the '|' separates the values and the commas belong to them, so
// name,size,time is one value, not three. The default --min-size of 1 leaves out empty files,
// which would otherwise match each other whenever their names are equal. The 100M of the command's
// example is 100 x 1024 x 1024 = 104,857,600 bytes.
constexpr CliOptionDef kDuplicatesOptions[] = {
    {"by", "name,size|name,size,time|content",
     "what makes two files the same (default name,size;\n"
     "content: equal content hashes, whatever the names)"},
    {"min-size", "SIZE", "leave out smaller files; K, M, G (1024s); default 1"},
    kTsv,
    kJson,
};

// --media narrows which files are listed, as in the example, which asks what would be lost with
// "Disk 3" alone. There is no --by as in duplicates: a copy here means the same name and size.
constexpr CliOptionDef kUniqueOptions[] = {
    {"media", "MEDIA", "only the files of that media"},
    kTsv,
    kJson,
};

// The form of the output is a value of --format rather than a --json or --tsv switch, because HTML
// and CSV are choices too and exactly one form applies. With --search the hits take the place of
// the full listing.
constexpr CliOptionDef kExportOptions[] = {
    {"format", "csv|json|html", "the file's format (default csv)"},
    {"output", "FILE", "write to FILE instead of standard output"},
    {"search", "WORDS", "the hits of a search for WORDS in NODE instead"},
};

}  // namespace

// The inner braces of a row fill the CliCommandDef base: name, arguments, options, then flags
// where given. Summary, details, example and function follow in the order of CliCommand's fields,
// so a swapped pair of texts would still compile. Unused details are "", not null. In the
// arguments, brackets mark optional ones and "..." repeatable ones. Their names matter beyond the
// help, since shell completion chooses its candidates by words such as CATALOG, MEDIA or ROOT. The
// functions read arguments by position: for ls, Arg(0) is the catalog and Arg(1) the media.
const CliCommand kCommands[] = {
    {{"catalogs", "", kListOptions},
     "show the catalog tree with the number of medias",
     "",
     "dorv-cli catalogs --json",
     RunCatalogs},
    {{"new-catalog", "PATH", {}},
     "create an empty catalog (and any missing folders above it)",
     "",
     "dorv-cli new-catalog Music/Rock",
     RunNewCatalog},
    {{"new-folder", "PATH", {}},
     "create a catalog folder",
     "",
     "dorv-cli new-folder Music/Live",
     RunNewFolder},
    {{"move", "CATALOG PATH", {}},
     "move a catalog into the catalog folder PATH",
     "A catalog of the same name there makes the moved one 'NAME (2)'.\n",
     "dorv-cli move Music/Rock Archive",
     RunMoveCatalog},
    {{"rename-catalog", "CATALOG NEWNAME", {}},
     "give a catalog another name",
     "",
     "dorv-cli rename-catalog Music/Rock \"Rock and Pop\"",
     RunRenameCatalog},
    {{"rename-folder", "PATH NEWNAME", {}},
     "give a catalog folder another name",
     "",
     "dorv-cli rename-folder Music Audio",
     RunRenameFolder},
    {{"delete-catalog", "CATALOG", {}},
     "move a catalog's files to the trash",
     "",
     "dorv-cli delete-catalog Music/Rock",
     RunDeleteCatalog},
    {{"delete-folder", "PATH", {}},
     "move a catalog folder with all it holds to the trash",
     "",
     "dorv-cli delete-folder Music/Old",
     RunDeleteFolder},
    {{"medias", "CATALOG", kTableOptions},
     "list the medias of a catalog or of all catalogs in a folder: name, type, size, comments",
     "",
     "dorv-cli medias Music --tsv",
     RunMedias},
    {{"volumes", "", kTableOptions},
     "list the mounted volumes: mount point, kind, label, serial, size, free",
     "",
     "dorv-cli volumes --json",
     RunVolumes},
    {{"add", "CATALOG ROOT", kAddOptions},
     "catalogue the folder or volume ROOT as a new media of CATALOG",
     "Ctrl-C stops the walk; nothing is written then (exit 130).\n",
     "dorv-cli add Films /media/dvd --name \"Holiday 2024\" --type 7",
     RunAdd},
    {{"ls", "CATALOG MEDIA [FOLDER]", kTableOptions},
     "list a folder of a media (FOLDER with '\\' or '/')",
     "",
     "dorv-cli ls Films \"Holiday 2024\" Photos/Alps",
     RunLs},
    {{"info", "CATALOG MEDIA PATH", kListOptions},
     "show a folder or file of a media: name, size, modified, kind and its metadata",
     "The metadata is that read by add or update with --metadata.\n",
     "dorv-cli info Photos \"Holiday 2024\" DCIM/IMG_0001.jpg --json",
     RunInfo},
    {{"thumbnail", "CATALOG MEDIA PATH OUTFILE", {}},
     "write the stored thumbnail of a picture of a media to OUTFILE (JPEG)",
     "Exit 1 when the picture has none (add or update it with --thumbnails).\n",
     "dorv-cli thumbnail Photos \"Holiday 2024\" DCIM/IMG_0001.jpg thumb.jpg",
     RunThumbnail},
    {{"props", "CATALOG MEDIA", kListOptions},
     "show a media's record: label, serial, type, counters",
     "",
     "dorv-cli props Films \"Holiday 2024\"",
     RunProps},
    {{"rename", "CATALOG MEDIA NEWNAME", {}},
     "give a media another name (unique in its catalog)",
     "",
     "dorv-cli rename Films 1 \"Holiday 2024\"",
     RunRename},
    {{"edit", "CATALOG MEDIA", kEditOptions},
     "change a media's type, type text, comments, location or automatic update",
     "At least one option is needed; the fields not given keep their values. The location\n"
     "and the automatic update are kept in the catalog's side store and stay with the\n"
     "media through updates and renames.\n",
     "dorv-cli edit Films \"Holiday 2024\" --comments \"box 3\"",
     RunEdit},
    {{"tag", "CATALOG MEDIA [PATH] WORD...", {}, true, true},
     "add (+WORD) or remove (-WORD) tags of a media, or of a folder or file of it",
     "Tags are words, case ignored; search finds them with tag:WORD. They stay with\n"
     "their entry through updates of the media while its path is there.\n",
     "dorv-cli tag Photos \"Holiday 2024\" Rome/IMG_0001.jpg +rome +best -todo",
     RunTag},
    {{"note", "CATALOG MEDIA [PATH] TEXT", {}, true},
     "set the note of a media, or of a folder or file of it (an empty TEXT clears it)",
     "Search finds it with note:WORD.\n",
     "dorv-cli note Photos \"Holiday 2024\" Rome \"the day at the Colosseum\"",
     RunNote},
    {{"rate", "CATALOG MEDIA PATH N", {}},
     "rate a folder or file of a media (PATH '/': the media itself) from 1 to 5; 0 clears",
     "Search finds ratings with rating:N, rating:>=N or rating:A..B.\n",
     "dorv-cli rate Photos \"Holiday 2024\" Rome/IMG_0001.jpg 5",
     RunRate},
    {{"tags", "[NODE]", kListOptions},
     "list every tag of the catalogs of NODE (default: all) with the number of entries having it",
     "One tag a line: the tag, a tab, the count. Exit 1 when there are none.\n",
     "dorv-cli tags Photos",
     RunTags},
    {{"delete", "CATALOG MEDIA", {}},
     "delete a media from its catalog",
     "",
     "dorv-cli delete Films \"Holiday 2024\"",
     RunDelete},
    {{"update", "CATALOG MEDIA [ROOT]", kUpdateOptions},
     "catalogue a media again (from its volume, or from ROOT) and tell what changed",
     "The walk's options default to those of the media's add.\n",
     "dorv-cli update Films \"Holiday 2024\" --dry-run --list",
     RunUpdate},
    {{"hash", "CATALOG MEDIA [ROOT]", kHashOptions},
     "take the content hashes of a media's files from its mounted volume (or ROOT)",
     "Files hashed before are passed over: a stopped pass (Ctrl-C, exit 130) goes on\n"
     "where it ended. Files that changed since the media was catalogued are named and\n"
     "left without a hash: update the media first.\n",
     "dorv-cli hash Backups \"Disk 3\"",
     RunHash},
    {{"verify", "CATALOG MEDIA [ROOT]", kHashOptions},
     "read a hashed media again and tell which files differ from their hashes",
     "One line a file: '! path' bytes differ (whatever its size and time say) or\n"
     "cannot be read, '- path' missing, '+ path' new; the count of unchanged files\n"
     "on stderr. Exit 0 when all match, 1 when something differs, 2 on failure.\n",
     "dorv-cli verify Backups \"Disk 3\"",
     RunVerify},
    {{"locate", "CATALOG MEDIA [PATH]", kListOptions},
     "print the real path of a media's root or of PATH on its mounted volume",
     "Exit 1 when no mounted volume holds the media or the path is gone.\n",
     "dorv-cli locate Films \"Holiday 2024\" Photos/alps.jpg",
     RunLocate},
    {{"watch", "[NODE]", kWatchOptions},
     "tell, one line each, which volumes are mounted and unmounted and which medias they hold",
     "Runs until Ctrl-C (exit 130) or SIGTERM (exit 0). Lines, tab-separated:\n"
     "'known CATALOG MEDIA MOUNTPOINT' for a media of the catalogs of NODE (default:\n"
     "all) found on a volume just mounted, 'new MOUNTPOINT LABEL SERIAL' for a\n"
     "volume none of them holds, 'unmounted MOUNTPOINT LABEL SERIAL'; with --update,\n"
     "or for a media set to 'edit --auto-update on',\n"
     "'updated CATALOG MEDIA added N removed N changed N' or 'failed CATALOG MEDIA\n"
     "REASON'. An update that changed something keeps its change list in the data\n"
     "folder's Updates/ folder: 'changes CATALOG MEDIA FILE' names the file.\n"
     "A signal during an update stops its walk: that catalog stays as it\n"
     "was. A failed update is tried again at the media's next mount.\n",
     "dorv-cli watch Home --update --json",
     RunWatch},
    {{"update-mounted", "[NODE]", kListOptions},
     "catalogue again every media of NODE (default: all catalogs) whose volume is mounted",
     "One 'updated' (then 'changes') or 'failed' line per media, as watch prints\n"
     "them. Exit 1 when no\n"
     "media is on a mounted volume, 2 when an update failed.\n",
     "dorv-cli update-mounted Home",
     RunUpdateMounted},
    {{"search", "NODE WORDS...", kSearchOptions, true},
     "search a catalog or catalog folder for folders and files",
     "One hit a line: name, size (or <DIR>), media, path, modified, catalog.\n"
     "A search is made of steps: the first, then any number of --add and --filter\n"
     "steps, each with its own words; the step options are kept by the steps after,\n"
     "the criteria (sizes, dates, kind, pattern) hold for their step only, and with\n"
     "one of them a step needs no words. Totals go to stderr; exit 1 with\n"
     "\"No Match Found.\" when nothing is found.\n",
     "dorv-cli search --files Catalogs beach --filter --pos ends .jpg --sort size",
     RunSearch},
    {{"collection", "ACTION NAME [ARGS...]", kSearchOptions, true},
     "add an entry to a collection, remove it, save a search as one, or show one",
     "Collections are named sets of entries across catalogs, kept in the data folder:\n"
     "  collection add NAME CATALOG MEDIA PATH      the entry joins NAME (made when missing)\n"
     "  collection remove NAME [CATALOG MEDIA PATH] the entry leaves NAME, or NAME goes\n"
     "  collection save NAME NODE WORDS... [OPTIONS] a search (search's words and options)\n"
     "  collection show NAME [--tsv|--json]         one entry a line, as search prints hits\n"
     "A saved search runs when shown. An entry whose media or path is gone is shown after\n"
     "the others with the size <GONE> (\"gone\":true in JSON).\n",
     "dorv-cli collection add Best Photos \"Holiday 2024\" Rome/IMG_0001.jpg",
     RunCollection},
    {{"collections", "", kListOptions},
     "list the collections: name, and the number of entries or the saved search",
     "Exit 1 when there are none.\n",
     "dorv-cli collections --json",
     RunCollections},
    {{"duplicates", "NODE", kDuplicatesOptions},
     "files that are the same by name and size on other medias or in other places",
     "One file a line: group, name, size, media, path, catalog; the groups with the\n"
     "most bytes to reclaim first, totals on stderr. Exit 1 when there are none.\n",
     "dorv-cli duplicates Catalogs --min-size 100M",
     RunDuplicates},
    {{"where", "FILE...", kWhereOptions},
     "tell where the catalogs hold copies of local files (of every file below a FILE that is a "
     "folder)",
     "Medias with content hashes answer by content, whatever the names; medias without\n"
     "by name and size (said so). For files: each one and its copies (catalog / media /\n"
     "path). For a folder: the files below it that exist nowhere else, and how many and\n"
     "how large they are on stderr. Exit 1 when a file has no copy.\n",
     "dorv-cli where ~/Photos",
     RunWhere},
    {{"unique", "NODE", kUniqueOptions},
     "files found on one media only (no copy of the same name and size elsewhere)",
     "One a line: name, size, media, path, modified, catalog; per media the share\n"
     "of its bytes with a copy elsewhere on stderr. Exit 1 when there are none.\n",
     "dorv-cli unique Backups --media \"Disk 3\"",
     RunUnique},
    {{"export", "NODE [MEDIA]", kExportOptions},
     "write a catalog, a media or a search as CSV, JSON Lines or a printable HTML report",
     "CSV and JSON Lines hold every folder and file (or every hit); the HTML report\n"
     "lists each media's folders with their sizes and counts (or the hits).\n",
     "dorv-cli export Films \"Holiday 2024\" --format html --output holiday.html",
     RunExport},
    {{"index", "NODE", {}},
     "build the name index of a catalog or of every catalog in a folder again",
     "",
     "dorv-cli index Catalogs",
     RunIndex},
    {{"mount", "MOUNTPOINT [NODE]", kMountOptions},
     "show the catalogs (or the folder or catalog NODE) as a read-only file system",
     "Folders and files of every media with their catalogued names, sizes and times;\n"
     "a file reads the real one while its media is mounted (else ENOMEDIUM). Returns\n"
     "once the mount is ready; fusermount3 -u MOUNTPOINT (or Ctrl-C) ends it.\n",
     "dorv-cli mount ~/catalogs Films",
     RunMount},
};

// The span takes its length from the array, so a new row needs no count to be kept up, and it
// stays valid for the whole run because the table has static storage. Callers see the rows in the
// order written above. The hidden command kCompleteCommand has no row, so a search through this
// span does not find it.
std::span<const CliCommand> Commands() { return kCommands; }

}  // namespace dorv::cli
