#pragma once

#include <string>
#include <string_view>

#include "config/configuration.hpp"
#include "primitives/text_file.hpp"

namespace vandrel {

// The form of a bulletin, from its codeFlag and then its nodeFlag.
enum class BulletinVariant { Plain, PlainNode, Coded, CodedNode };

BulletinVariant chooseVariant(const OutputFileEntry& entry);
bool hasNodeColumn(BulletinVariant variant);
bool isCoded(BulletinVariant variant);

// Spaces before each line of the title box: half of 62 minus the name's length, rounded half
// to even.
int boxIndent(std::size_t bbsNameLength);

// The column header and the rule below it, without or with the node column.
std::string_view columnHeader(bool node);
std::string columnRule(bool node);

// Whether the bulletin gets a RIP scene in front: a name ending in ".RIP" that is no web page.
bool getsRipScene(const OutputFileEntry& entry);

// Writes the whole bulletin: the optional clear-screen line, the title box, the column header
// and rule, firstLine and secondLine when not empty, every further line of the working copy,
// and the optional pause lines.
void writeBulletinText(TextWriter& bulletin, const OutputFileEntry& entry, BulletinVariant variant,
                       std::string_view bbsName, TextReader& workingCopy,
                       const std::string& firstLine, const std::string& secondLine);

}  // namespace vandrel
