// Rich-text documents as the toolkit reads them (UTF-8 on the wire, UTF-16 inside): a document
// either parses or is refused with a reason; no input reads out of bounds or loops.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "nimbo/Strings.h"
#include "ui/toolkit/RichTextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto document = X::RichTextDocument::Parse(nimbo::Utf8ToWide(bytes), &error);
    if (document) {
        for (const X::RichTextLine& line : document->Lines()) {
            for (const X::RichTextRun& run : line.runs) {
                document->Style(run.style);
            }
        }
    } else {
        fuzz::Check(!error.empty());
    }
    X::RichTextDocument::ParseMargin(std::string(bytes));
    X::RichTextDocument::SecondOfTwo(std::string(bytes));
    return 0;
}
