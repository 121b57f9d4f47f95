// Settings files on the Linux desktop are UTF-8; the INI store itself deals
// with a byte-order mark.
#include "platform/ProfileText.h"

namespace plat {

std::string DecodeProfileText(std::string_view bytes, ProfileEncoding& encoding) {
    encoding = ProfileEncoding::Utf8;
    return std::string(bytes);
}

std::string EncodeProfileText(std::string_view utf8, ProfileEncoding& encoding) {
    encoding = ProfileEncoding::Utf8;
    return std::string(utf8);
}

} // namespace plat
