// Packed numbers: unpacking arbitrary bytes never fails; packing digits and
// unpacking them gives the digits back, and the packed form holds none of the
// bytes that would break a catalog line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "engine/store/kxPackedNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace dorv;
  FuzzedDataProvider in(data, size);
  int64_t number = in.ConsumeIntegral<int64_t>();
  std::string raw = in.ConsumeRemainingBytesAsString();
  UnpackDigits(raw);
  UnpackNumber(raw);
  SizeOrDirText(raw);
  PackedShortDate(raw);

  std::string digits;
  for (char c : raw) digits.push_back(char('0' + uint8_t(c) % 10));
  std::string packed = PackDigits(digits);
  for (char c : packed)
    fuzz::Require(c != ';' && c != '\r' && c != '\n' && c != 26 && c != '\x1E' &&
                      uint8_t(c) != 0xAF && c != 'D' && c != '\0',
                  "a packed number holds no line-breaking byte");
  if (UnpackDigits(packed) != digits) {
    std::fprintf(stderr, "digits [%s] came back as [%s]\n", digits.c_str(),
                 UnpackDigits(packed).c_str());
    fuzz::Require(false, "UnpackDigits(PackDigits(d)) == d");
  }
  if (number >= 0) fuzz::Require(UnpackNumber(PackNumber(number)) == number, "number round trip");
  return 0;
}
