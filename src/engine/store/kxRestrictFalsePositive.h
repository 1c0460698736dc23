// GCC 12's -Wrestrict misreads libstdc++'s own std::string concatenation once
// it is inlined (operator+ onto a temporary becomes insert(0, ...), whose
// memcpy it then thinks may overlap; GCC bug 105329). The code is fine, so the
// few functions where the optimiser trips over it are wrapped in these two
// lines rather than switching the warning off everywhere.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#define DORV_RESTRICT_FALSE_POSITIVE_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define DORV_RESTRICT_FALSE_POSITIVE_END _Pragma("GCC diagnostic pop")
#else
#define DORV_RESTRICT_FALSE_POSITIVE_BEGIN
#define DORV_RESTRICT_FALSE_POSITIVE_END
#endif
