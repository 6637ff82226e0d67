#include "bulletin/bulletin_writer.hpp"

#include "bulletin/colour_codes.hpp"
#include "primitives/text.hpp"

namespace vandrel {

namespace {

constexpr std::string_view kHeader = "NAME                        TIME    DATE   WHERE FROM";
constexpr std::string_view kNodeHeader =
    "NAME                        TIME    DATE   NODE  WHERE FROM";

std::string doubleRule(int n) {
  return repeatCharacter(n, '\xCD');
}

}  // namespace

std::string_view columnHeader(bool node) {
  return node ? kNodeHeader : kHeader;
}

std::string columnRule(bool node) {
  std::string rule = doubleRule(25) + "  " + doubleRule(6) + "  " + doubleRule(6) + "  ";
  return node ? rule + doubleRule(4) + "  " + doubleRule(30) : rule + doubleRule(35);
}

bool getsRipScene(const OutputFileEntry& entry) {
  return entry.ripFlag && !(entry.codeFlag && entry.codes == ColourCodes::Html);
}

BulletinVariant chooseVariant(const OutputFileEntry& entry) {
  if (entry.codeFlag) {
    return entry.nodeFlag ? BulletinVariant::CodedNode : BulletinVariant::Coded;
  }
  return entry.nodeFlag ? BulletinVariant::PlainNode : BulletinVariant::Plain;
}

bool hasNodeColumn(BulletinVariant variant) {
  return variant == BulletinVariant::PlainNode || variant == BulletinVariant::CodedNode;
}

bool isCoded(BulletinVariant variant) {
  return variant == BulletinVariant::Coded || variant == BulletinVariant::CodedNode;
}

int boxIndent(std::size_t bbsNameLength) {
  // 62 - length is whole, so its half is a whole number or ends in .5.
  long long twice = 62 - static_cast<long long>(bbsNameLength);
  long long half = twice / 2;
  if (twice % 2 != 0 && half % 2 != 0) ++half;
  return static_cast<int>(half);
}

void writeBulletinText(TextWriter& bulletin, const OutputFileEntry& entry, BulletinVariant variant,
                       std::string_view bbsName, TextReader& workingCopy,
                       const std::string& firstLine, const std::string& secondLine) {
  bool coded = isCoded(variant);
  bool node = hasNodeColumn(variant);
  // Plain bulletins are spelled as @-coded ones without their codes.
  ColourCodes codes = coded ? entry.codes : ColourCodes::At;
  auto colour = [&](int attribute) { return coded ? colourCode(codes, attribute) : ""; };
  std::string indent = spaces(boxIndent(bbsName.size()));
  std::string rule = repeatCharacter(static_cast<long long>(bbsName.size()) + 18, '\xC4');
  std::string open = colour(0x1F);
  std::string close = colour(0x0F);

  if (entry.clsFlag) bulletin.writeTextLine(clearScreenCode(codes));
  bulletin.writeTextLine("");
  bulletin.writeTextLine(indent + open + "\xDA" + rule + "\xBF" + close);
  bulletin.writeTextLine(indent + open + "\xB3 Last Callers to " + std::string(bbsName) + " \xB3" +
                         close);
  bulletin.writeTextLine(indent + open + "\xC0" + rule + "\xD9" + close);
  bulletin.writeTextLine("");
  bulletin.writeTextLine("");
  bulletin.writeTextLine(colour(0x0F) + std::string(columnHeader(node)));
  bulletin.writeTextLine(colour(0x0C) + columnRule(node));

  std::string lead = colour(0x0B);
  auto writeData = [&](std::string_view line) {
    bulletin.writeBytes(lead);
    if (codes == ColourCodes::At) {
      bulletin.writeTextLine(line);
    } else {
      bulletin.writeTextLine(callerText(codes, line));
    }
  };
  if (!firstLine.empty()) writeData(firstLine);
  if (!secondLine.empty()) writeData(secondLine);
  if (coded) {
    while (!workingCopy.atEndOfFile()) writeData(workingCopy.nextLine());
  } else {
    // This run wrote the working copy: each of its lines ends with CR LF and none holds a NUL,
    // a CR, an LF or a Ctrl-Z, so its lines are copied as they stand, a buffer at a time.
    for (auto chunk = workingCopy.readChunk(); !chunk.empty(); chunk = workingCopy.readChunk()) {
      bulletin.writeBytes(chunk);
    }
  }

  if (entry.pauseFlag) {
    bulletin.writeTextLine("");
    if (!pauseCode(codes).empty()) bulletin.writeTextLine(pauseCode(codes));
  }
  bulletin.writeBytes(endOfFile(codes));
}

}  // namespace vandrel
