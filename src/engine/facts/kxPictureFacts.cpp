// The facts of a picture, read through libexiv2: Exif for the date, camera,
// lens, orientation and position; the picture's own header for its size.
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <memory>
#include <string>

#include "engine/facts/kxFactReaders.h"
#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The text of an Exif tag; "" when absent.
std::string ExifText(const Exiv2::ExifData& exif, const char* key) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->count() == 0) return "";
  return Trimmed(it->toString());
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Make and model as one name: "Canon EOS 5D" rather than "Canon Canon EOS
// 5D" when the model repeats the make, as most makers' models do. A make of
// several words counts as repeated when its first word is ("NIKON
// CORPORATION" and "NIKON D750").
std::string CameraName(const std::string& make, const std::string& model) {
  if (make.empty()) return model;
  if (model.empty()) return make;
  const std::string first = make.substr(0, make.find(' '));
  if (SameTextAscii(model.substr(0, make.size()), make) ||
      SameTextAscii(model.substr(0, first.size()), first)) {
    return model;
  }
  return make + " " + model;
}

// "2019:07:14 12:30:05" as "2019-07-14T12:30:05"; "" for anything else.
std::string IsoDateTime(const std::string& exif) {
  if (exif.size() < 19) return "";
  std::string iso = exif.substr(0, 19);
  for (size_t i :
       {size_t(0), size_t(1), size_t(2), size_t(3), size_t(5), size_t(6), size_t(8), size_t(9),
        size_t(11), size_t(12), size_t(14), size_t(15), size_t(17), size_t(18)}) {
    if (iso[i] < '0' || iso[i] > '9') return "";
  }
  if (iso.compare(0, 4, "0000") == 0) return "";  // cameras write zeros for "not set"
  iso[4] = '-';
  iso[7] = '-';
  iso[10] = 'T';
  return iso;
}

// Degrees, minutes and seconds as decimal degrees, negative for the
// southern or western half; NaN when the tag is not three rationals.
double Degrees(const Exiv2::ExifData& exif, const char* key, const char* refKey, char negative) {
  auto it = exif.findKey(Exiv2::ExifKey(key));
  if (it == exif.end() || it->count() != 3) return NAN;
  double value = 0, unit = 1;
  for (long i = 0; i < 3; ++i) {
    const Exiv2::Rational r = it->toRational(i);
    if (r.second == 0) return NAN;
    value += double(r.first) / double(r.second) / unit;
    unit *= 60;
  }
  const std::string ref = ExifText(exif, refKey);
  if (!ref.empty() && (ref[0] == negative || ref[0] == negative + ('a' - 'A'))) value = -value;
  return value;
}

}  // namespace

TkxFactList ReadPictureFacts(const std::string& realPath) {
  // Held as a unique_ptr: the library's own holder is the deprecated
  // std::auto_ptr.
  std::unique_ptr<Exiv2::Image> image;
  try {
    image.reset(Exiv2::ImageFactory::open(realPath).release());
    if (image.get() == nullptr) throw EkxError("not a picture the library reads");
    image->readMetadata();
  } catch (const Exiv2::AnyError& e) {
    throw EkxError(std::string("not a picture the library reads: ") + e.what());
  }
  const Exiv2::ExifData& exif = image->exifData();
  TkxFactList facts;
  std::string taken = IsoDateTime(ExifText(exif, "Exif.Photo.DateTimeOriginal"));
  if (taken.empty()) taken = IsoDateTime(ExifText(exif, "Exif.Image.DateTime"));
  if (!taken.empty()) facts.push_back({"taken", taken});
  const std::string camera =
      CameraName(ExifText(exif, "Exif.Image.Make"), ExifText(exif, "Exif.Image.Model"));
  if (!camera.empty()) facts.push_back({"camera", camera});
  const std::string lens = ExifText(exif, "Exif.Photo.LensModel");
  if (!lens.empty()) facts.push_back({"lens", lens});

  int64_t orientation = 0;
  auto o = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  if (o != exif.end() && o->count() > 0) orientation = o->toLong();
  int64_t width = image->pixelWidth(), height = image->pixelHeight();
  if (width <= 0 || height <= 0) {
    throw EkxError("no picture size in its header (a damaged or cut-off file)");
  }
  // Orientations 5 to 8 turn the picture by a quarter: shown upright, its
  // width is the stored height.
  if (orientation >= 5 && orientation <= 8) std::swap(width, height);
  facts.push_back({"width", width});
  facts.push_back({"height", height});
  if (orientation >= 1 && orientation <= 8) facts.push_back({"orientation", orientation});
  const double latitude =
      Degrees(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S');
  const double longitude =
      Degrees(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W');
  if (!std::isnan(latitude) && !std::isnan(longitude)) {
    facts.push_back({"latitude", latitude});
    facts.push_back({"longitude", longitude});
  }
  return facts;
}

}  // namespace dorv
