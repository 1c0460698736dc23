/*
 * Names the catalog and, for a media's nodes, the media and its serial number as UTF-8 attribute
 * values; a subject with an empty CatalogBase gets none, and a blank serial is left out.
 */
#include "engine/mountfs/kxMountFacts.h"

#include "engine/store/kxFields.h"
#include "engine/store/kxNames.h"

namespace dorv {

void TkxCatalogFacts::AddFacts(const TkxFactsSubject& subject, TkxFacts& facts) const {
  if (subject.CatalogBase.empty()) return;
  if (subject.Record != nullptr) {
    facts.emplace_back("user.dorv.media", NameToUtf8(TrimSpaces(subject.Record->Name)));
  }
  facts.emplace_back("user.dorv.catalog", NameToUtf8(subject.CatalogPath));
  if (subject.Record != nullptr && !TrimSpaces(subject.Record->SerialNumber).empty()) {
    facts.emplace_back("user.dorv.serial", NameToUtf8(TrimSpaces(subject.Record->SerialNumber)));
  }
}

}  // namespace dorv
