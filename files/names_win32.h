// Names between the Windows file system (UTF-16) and text, through the ANSI code page.
#pragma once

#include <string>

#include "core/value.h"

namespace files {

// Zero-terminated UTF-16 name -> text of at most 263 bytes; characters the code page lacks
// become "?" or the platform's look-alike.
core::Text decode_name(const wchar_t* name);

// Text, up to its first zero byte -> UTF-16 name.
std::wstring encode_name(const core::Text& text);

}  // namespace files
