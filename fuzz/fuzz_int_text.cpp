// The integer text syntax on arbitrary text: the 32-bit and 64-bit readers agree with each other,
// and a value is only ever read from text that ends in a digit.
#include "common/int_text.h"
#include "harness.h"

#include <limits>

using namespace swx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* chars = reinterpret_cast<const char*>(data);
    for (const QString& text : {QString::fromUtf8(chars, qsizetype(size)), QString::fromLatin1(chars, qsizetype(size))}) {
        const std::optional<std::int32_t> v32 = Parse_Int32(text);
        const std::optional<std::int64_t> v64 = Parse_Int64(text);
        if (v32)
            fuzz::Expect(v64 && *v64 == *v32, "the 32-bit value differs from the 64-bit one", text);
        if (v64 && *v64 >= std::numeric_limits<std::int32_t>::min() && *v64 <= std::numeric_limits<std::int32_t>::max())
            fuzz::Expect(v32 && *v32 == *v64, "a 64-bit value within 32 bits is not read by the 32-bit reader", text);
        if (v64) {
            const QChar last = text.back();
            fuzz::Expect(last.isDigit() || (last.toLower() >= u'a' && last.toLower() <= u'f'),
                         "a value was read from text that does not end in a digit", text);
        }
        fuzz::Expect(Str_To_Int_Def(text, 12345) == (v32 ? *v32 : 12345), "the fallback is not applied", text);
    }
    return 0;
}
