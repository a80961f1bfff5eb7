#pragma once

// Text as Jet 4 stores it: UTF-16 code units, either as UCS-2 little-endian or
// in the "compressed Unicode" form (FF FE, then one byte per character) when
// every character lies in U+0001..U+00FF.

#include "runtime/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarnel::jet::text {

// Replaces `out` by the UTF-16 code units of the UTF-8 text `in`. Bad bytes
// become U+FFFD as everywhere (runtime/Unicode.h), so no input is refused.
inline void decodeUtf8(std::string_view in, std::u16string& out) {
    utf8ToUtf16(in, out);
}

// Whether `units` can be stored in the compressed form.
bool compressible(std::u16string_view units);

// The bytes `units` take when stored (compressed when `compress` is true).
inline std::size_t encodedSize(std::u16string_view units, bool compress) {
    if (units.empty()) return 0;
    if (compress) return units.size() + 2;
    return units.size() * 2 + (units[0] == 0xFEFF ? 3 : 0);
}

// Writes `units` at `out` and returns the number of bytes written.
std::size_t encode(std::u16string_view units, bool compress, std::uint8_t* out);

// A value's stored bytes while a row is prepared. The buffers are reused
// from value to value and every byte is written before it is read, so growing
// one does not fill it with zeros first.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UninitializedAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using ValueBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// The result of encodeUtf8: the UTF-16 units kept, and whether the text was
// longer than allowed.
struct Encoded {
    std::size_t units = 0;
    bool cut = false;
};

// Encodes the UTF-8 text `in` as Jet stores it into `out` (replacing its
// contents): at most `maxUnits` UTF-16 units, compressed when every character
// allows it and the text has at most `compressLimit` units. Text made only of
// Latin-1 characters, the common case, goes straight from UTF-8 to the stored
// bytes; other text passes through `scratch`.
Encoded encodeUtf8(std::string_view in, std::size_t maxUnits, std::size_t compressLimit,
                   ValueBytes& out, std::u16string& scratch);

// How many leading units make up at most `maxUnits` units without splitting a
// surrogate pair.
inline std::size_t cutLength(std::u16string_view units, std::size_t maxUnits) {
    return cutUnits(units, maxUnits);
}

} // namespace quarnel::jet::text
