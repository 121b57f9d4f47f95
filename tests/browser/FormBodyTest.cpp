// Which POST bodies the engine can send unchanged: exactly those a form
// encoder produces, so every other body is refused rather than altered.
#include "platform/WebView.h"

#include <gtest/gtest.h>

namespace {

TEST(FormBody, CanonicalFormBodiesAreAcceptedAndOthersRefused) {
    struct Case {
        const char* Body;
        bool Accepted;
    };
    const Case cases[] = {
        {"a=1&b=2", true},
        {"a=", true},
        {"=v", true},
        {"q=a+b&n=%E4%B8%AD&s=*-._", true},
        {"crlf=%0D%0A", true},
        {"nul=%00&high=%FF", true},
        {"", false},     // a GET, not a post
        {"a", false},    // the encoder always writes "="
        {"a=1&", false}, // empty field
        {"a=1&&b=2", false},
        {"a=1 2", false}, // a literal blank would become "+"
        {"a=%2f", false}, // lower-case escape
        {"a=%41", false}, // escaped letter
        {"a=~", false},   // left unescaped
        {"a=%20", false}, // blank not written as "+"
        {"a=%0A", false}, // a lone line feed becomes CR LF
        {"a=%0D", false},
        {"a=b=c", false}, // "=" inside a value is escaped
        {"a=%", false},
        {"_charset_=x", false}, // replaced by the charset name
        {"_CHARSET_=x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::CanPostFormBody(c.Body), c.Accepted) << '"' << c.Body << '"';
    }
}

} // namespace
