/*
 * Keeps the current message texts in a list parallel to the static table of names and English
 * texts: texts_[i] always belongs to table[i]. Reset and Load refill that list, Text finds the
 * index by name, and FormatMessageText puts arguments into a text.
 */
#include "engine/settings/kxMessages.h"

#include "engine/store/kxErrors.h"
#include "engine/store/kxStringList.h"
#include "engine/store/kxTextOrder.h"

namespace dorv {

const std::vector<TkxMessageText>& MessageTextTable() {
#define DORV_MESSAGE_ROW(name, english) {#name, english},
  static const std::vector<TkxMessageText> table = {DORV_MESSAGE_TEXTS(DORV_MESSAGE_ROW)};
#undef DORV_MESSAGE_ROW
  return table;
}

TkxMessages::TkxMessages() { Reset(); }

void TkxMessages::Reset() {
  texts_.clear();
  for (const TkxMessageText& m : MessageTextTable()) texts_.emplace_back(m.English);
}

const std::string& TkxMessages::Text(std::string_view name) const {
  const auto& table = MessageTextTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (SameTextAscii(table[i].Name, name)) return texts_[i];
  throw EkxError("Unknown message text: " + std::string(name));
}

void TkxMessages::Load(const TkxNamedTexts& constants) {
  const auto& table = MessageTextTable();
  for (size_t i = 0; i < table.size(); ++i) {
    // Starting from English means a message the constants leave out does not keep its text from an
    // earlier Load.
    texts_[i] = std::string(table[i].English);
    for (const auto& [name, text] : constants)
      if (SameTextAscii(name, table[i].Name)) {
        texts_[i] = text;
        break;
      }
  }
}

std::string FormatMessageText(std::string_view format, const TStringList& args) {
  std::string out;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    if (c == '%') {
      size_t j = i + 1;
      size_t n = 0;
      // At most four digits are read, so n stays below 10000 and cannot overflow.
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && j - i <= 4)
        n = n * 10 + size_t(format[j++] - '0');
      // An index without an argument is no placeholder: with one argument "%0:s" is replaced,
      // while "%1:s" is copied as it stands.
      if (j > i + 1 && j + 1 < format.size() && format[j] == ':' && format[j + 1] == 's' &&
          n < args.size()) {
        out += args[n];
        i = j + 2;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace dorv
