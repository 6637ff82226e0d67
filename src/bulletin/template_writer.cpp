#include "bulletin/template_writer.hpp"

#include <cctype>
#include <charconv>
#include <optional>
#include <set>
#include <vector>

#include "bulletin/rip_scene.hpp"
#include "bulletin/web_page.hpp"
#include "history/call_log.hpp"
#include "history/entries.hpp"
#include "text/cp437.hpp"
#include "text/text.hpp"

namespace vandrel {

namespace {

// What a line of the template leaves behind in a text language, for each colour it can begin in:
// the colour it ends in, and whether its last own bytes could begin a board's code. Worked out the
// first time a piece is met in that colour, as the same lines come again for every caller.
struct Followed {
  int from = -1;
  int to = 0;
  bool guard = false;
  std::string again;  // the colour in force, written again where a field follows the guard
  std::string close;  // what finishes a code the bytes leave open at their end
};

// The fields of a page's template that stand inside a tag and outside any quotes there, where
// their text is written quoted, so that none ends the tag or adds an attribute to it.
using QuotedFields = std::set<const TemplatePiece*>;

// Where the template's own HTML has got to, byte by byte: among the text, just after a "<", in a
// tag, between quotes in a tag, or in a comment.
struct HtmlPlace {
  enum { Text, AfterLess, Bang, BangDash, Tag, Quoted, Comment } at = Text;
  char quote = 0;
  int dashes = 0;

  bool inTag() const { return at == AfterLess || at == Bang || at == BangDash || at == Tag; }
  void follow(std::string_view bytes) {
    for (char c : bytes) {
      switch (at) {
        case Text:
          if (c == '<') at = AfterLess;
          break;
        case AfterLess:
          at = c == '!'                                                              ? Bang
               : std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == '?' ? Tag
                                                                                     : Text;
          break;
        case Bang:
          at = c == '-' ? BangDash : Tag;
          break;
        case BangDash:
          at = c == '-' ? Comment : Tag;
          dashes = 0;
          break;
        case Tag:
          if (c == '>') at = Text;
          if (c == '"' || c == '\'') {
            at = Quoted;
            quote = c;
          }
          break;
        case Quoted:
          if (c == quote) at = Tag;
          break;
        case Comment:
          if (c == '>' && dashes >= 2) at = Text;
          dashes = c == '-' ? dashes + 1 : 0;
          break;
      }
    }
  }
};

QuotedFields fieldsInTags(const Template& drawn) {
  QuotedFields quoted;
  HtmlPlace place;
  auto lines = [&](const std::vector<TemplateLine>& part) {
    for (const TemplateLine& line : part) {
      for (const TemplatePiece& piece : line.pieces) {
        if (!piece.field) {
          place.follow(piece.text);
        } else if (place.inTag()) {
          quoted.insert(&piece);
        }
      }
      place.follow("\n");
    }
  };
  lines(drawn.top);
  // The callers' lines come again and again: each from where the one before it left off.
  lines(drawn.callers);
  lines(drawn.callers);
  lines(drawn.bottom);
  return quoted;
}

// Fills the template's lines, one reused line at a time.
class Filler {
 public:
  Filler(const BulletinInput& input, const TextLanguage* language,
         const QuotedFields* quoted = nullptr)
      : input_(input), language_(language), quoted_(quoted) {
    listed_ = std::to_string(input.listed);
    madeDate_ = dateText(input.now);
    madeTime_ = timeText(input.now).substr(0, 5);
    if (input.calls != nullptr) {
      const CallCounts& counts = input.calls->counts;
      callsToday_ = std::to_string(counts.today);
      callsWeek_ = std::to_string(counts.week);
      callsLogged_ = std::to_string(counts.logged);
    }
  }

  // The line for the caller (none in the top and the bottom), numbered from 1; followed keeps
  // what the line's own bytes do, from one time the line comes to the next.
  // call is the call log's line of the caller, where it has one.
  const std::string& fill(const TemplateLine& line, const HistoryFieldViews* caller,
                          const LoggedCall* call, std::size_t number,
                          std::vector<Followed>& followed) {
    line_.clear();
    called_ = call;
    followed.resize(line.pieces.size());
    bool guard = false;
    const std::string* close = nullptr;
    for (std::size_t i = 0; i < line.pieces.size(); ++i) {
      const TemplatePiece& piece = line.pieces[i];
      if (!piece.field) {
        line_ += piece.text;
        if (language_ != nullptr) {
          guard = follow(piece.text, followed[i]);
          close = &followed[i].close;
        }
        continue;
      }
      // A page takes a caller's own letters from the call log; a text bulletin the history's.
      bool utf8 = false;
      std::string_view value = valueOf(*piece.field, caller, number, utf8);
      std::string cut;
      if (utf8 && piece.width > 0 && utf8Columns(value) > piece.width) {
        cut = utf8FirstColumns(value, piece.width);
        value = cut;
      } else if (!utf8 && piece.width > 0 && value.size() > piece.width) {
        value = value.substr(0, piece.width);
      }
      std::size_t length = utf8 ? utf8Columns(value) : value.size();
      std::size_t blanks = piece.width > length ? piece.width - length : 0;
      if (piece.right) line_.append(blanks, ' ');
      const FieldRow& row = kFields[static_cast<std::size_t>(*piece.field)];
      if (language_ == nullptr) {
        bool quote = quoted_ != nullptr && quoted_->count(&piece) > 0;
        if (quote) line_ += '"';
        line_ += utf8 ? htmlUtf8(value) : htmlText(value);
        if (quote) line_ += '"';
      } else {
        // A code the template's bytes left open is finished first, then the colour written again.
        if (close != nullptr && !close->empty()) line_ += *close;
        if (guard && !language_->keepsOutsideBytes) line_ += colourAgain();
        if (row.outside) {
          language_->carry(value, attribute_, line_);
        } else {
          line_ += value;
        }
      }
      guard = false;
      close = nullptr;
      if (!piece.right) line_.append(blanks, ' ');
    }
    return line_;
  }

 private:
  // Follows the template's own bytes from the colour in force; whether they could begin a code.
  bool follow(const std::string& text, Followed& known) {
    if (known.from != attribute_) {
      known.from = attribute_;
      known.guard = false;
      int attribute = attribute_;
      // The language's own codes are whole; any other "@", "%" or "|" could begin one.
      for (std::size_t at = 0; at < text.size();) {
        std::size_t code = language_->codeAt(text, at, attribute);
        known.guard = known.guard || (code == 0 && beginsACode(text[at]));
        at += code > 0 ? code : 1;
      }
      known.close = language_->closing(text);
      known.guard = known.guard || !known.close.empty();
      known.to = attribute;
      known.again = language_->colour(attribute);
    }
    attribute_ = known.to;
    again_ = &known.again;
    return known.guard;
  }

  const std::string& colourAgain() { return *again_; }

  // The field's text, and whether it is UTF-8 (the call log's) rather than code page 437.
  // A page's name, location and board are the call's own letters where the caller has a call.
  std::string_view valueOf(Field field, const HistoryFieldViews* caller, std::size_t number,
                           bool& utf8) {
    const LoggedCall* call = language_ == nullptr ? called_ : nullptr;
    utf8 = call != nullptr &&
           (field == Field::Name || field == Field::Location || field == Field::Board);
    switch (field) {
      case Field::Name:
        if (call != nullptr) return call->name;
        return caller != nullptr ? caller->name : std::string_view{};
      case Field::Location:
        if (call != nullptr) return call->location;
        return caller != nullptr ? caller->location : std::string_view{};
      case Field::Time:
        return caller != nullptr ? caller->time : std::string_view{};
      case Field::Date:
        return caller != nullptr ? caller->date : std::string_view{};
      case Field::Node:
        return caller != nullptr ? caller->node : std::string_view{};
      case Field::Number: {
        if (caller == nullptr) return {};
        auto end = std::to_chars(number_, number_ + sizeof number_, number).ptr;
        return std::string_view(number_, static_cast<std::size_t>(end - number_));
      }
      case Field::Bbs:
        return input_.bbsName;
      case Field::Listed:
        return listed_;
      case Field::MadeDate:
        return madeDate_;
      case Field::MadeTime:
        return madeTime_;
      case Field::When:
        if (caller == nullptr) return {};
        return called_ != nullptr ? std::string_view(called_->when) : std::string_view{};
      case Field::CallsToday:
        return callsToday_;
      case Field::CallsWeek:
        return callsWeek_;
      case Field::CallsLogged:
        return callsLogged_;
      case Field::Board:
        if (call != nullptr) return call->board;
        // A text bulletin's board in full, as its language carries it.
        if (called_ != nullptr && !called_->board.empty()) {
          board_ = toCp437(called_->board);
          return board_;
        }
        return caller != nullptr ? caller->board : std::string_view{};
      case Field::Count:
        break;
    }
    return {};
  }

  const BulletinInput& input_;
  const TextLanguage* language_;  // nothing for a web page
  const QuotedFields* quoted_;    // a page's fields that stand in a tag
  int attribute_ = kStartColour;
  const std::string* again_ = nullptr;
  std::string listed_, madeDate_, madeTime_, callsToday_, callsWeek_, callsLogged_, board_;
  const LoggedCall* called_ = nullptr;  // the call of the caller being filled in
  char number_[24] = {};
  std::string line_;
};

// Where the first tag of the element of that very name ends, whatever the case of its letters
// ("<head>", "<HEAD lang=en>", but not "<header>"); npos for none.
std::size_t afterTag(const std::string& html, std::string_view name) {
  std::string upper = upperAscii(html);
  std::string open = "<" + upperAscii(name);
  for (std::size_t at = upper.find(open); at != std::string::npos; at = upper.find(open, at + 1)) {
    char next = at + open.size() < upper.size() ? upper[at + open.size()] : '>';
    if (next != '>' && next != '/' && next != ' ' && next != '\t' && next != '\n' && next != '\r') {
      continue;
    }
    std::size_t end = upper.find('>', at);
    return end == std::string::npos ? std::string::npos : end + 1;
  }
  return std::string::npos;
}

// Each caller's line of the template in turn, the lines taking turns where there are two.
template <typename Each>
void forEachCallerLine(const BulletinInput& input, const Template& drawn, Each&& each) {
  if (drawn.callers.empty()) return;
  std::vector<std::vector<Followed>> followed(drawn.callers.size());
  std::size_t number = 0;
  std::optional<CallMatcher> matcher = callsOf(input);
  LineLayout layout = lineLayoutOf(input.entry);
  forEachCaller(input.callers, [&](std::string_view history) {
    HistoryFieldViews caller = lineFieldsOf(history, layout);
    const LoggedCall* call = matcher ? matcher->callFor(history) : nullptr;
    std::size_t turn = number % drawn.callers.size();
    each(drawn.callers[turn], caller, call, ++number, followed[turn]);
  });
}

// The top's or the bottom's lines, each once.
template <typename Each>
void forEachLine(Filler& filler, const std::vector<TemplateLine>& lines, Each&& each) {
  for (const TemplateLine& line : lines) {
    std::vector<Followed> followed;  // each line's own
    each(filler.fill(line, nullptr, nullptr, 0, followed));
  }
}

}  // namespace

void writeTextFromTemplate(TextWriter& out, const BulletinInput& input,
                           const TextLanguage& language, const Template& drawn) {
  Filler filler(input, &language);
  auto write = [&](const std::string& text) { out.writeTextLine(text); };
  // The frame of every text bulletin around the template's lines.
  Layout frame = frameOf(input.entry);
  for (const LaidLine& line : frame.before) writeLaidLine(out, line, language);
  forEachLine(filler, drawn.top, write);
  bool guarded = language.plain && input.ripScene;
  forEachCallerLine(
      input, drawn,
      [&](const TemplateLine& line, const HistoryFieldViews& caller, const LoggedCall* call,
          std::size_t number, std::vector<Followed>& followed) {
        const std::string& text = filler.fill(line, &caller, call, number, followed);
        if (guarded) {
          writeGuardedLine(out, text);
        } else {
          write(text);
        }
      });
  forEachLine(filler, drawn.bottom, write);
  for (const LaidLine& line : frame.after) writeLaidLine(out, line, language);
  out.writeBytes(language.endOfFile);
}

void writePageFromTemplate(TextWriter& page, const BulletinInput& input, const Template& drawn) {
  QuotedFields quoted = fieldsInTags(drawn);
  Filler filler(input, nullptr, &quoted);
  std::string top;
  forEachLine(filler, drawn.top, [&](const std::string& text) { top += text + "\n"; });
  // Whether the template's head sets a policy: its own bytes, never a field's text, decide.
  bool ownPolicy = false;
  for (const TemplateLine& line : drawn.top) {
    for (const TemplatePiece& piece : line.pieces) {
      ownPolicy = ownPolicy ||
                  (!piece.field &&
                   upperAscii(piece.text).find("CONTENT-SECURITY-POLICY") != std::string::npos);
    }
  }
  // The policy goes in the document's head, where a browser takes it; a template without one
  // gets one, after its html tag or its document type.
  if (!ownPolicy) {
    std::string policy(kContentSecurityPolicy);
    std::size_t at = afterTag(top, "head");
    if (at != std::string::npos) {
      top.insert(at, "\n" + policy);
    } else {
      at = afterTag(top, "html");
      if (at == std::string::npos) at = afterTag(top, "!doctype");
      std::string head = "<head>" + policy + "</head>";
      top.insert(at == std::string::npos ? 0 : at,
                 at == std::string::npos ? head + "\n" : "\n" + head);
    }
  }
  page.writeBytes(top);
  auto write = [&](const std::string& text) {
    page.writeBytes(text);
    page.writeBytes("\n");
  };
  forEachCallerLine(
      input, drawn,
      [&](const TemplateLine& line, const HistoryFieldViews& caller, const LoggedCall* call,
          std::size_t number, std::vector<Followed>& followed) {
        write(filler.fill(line, &caller, call, number, followed));
      });
  forEachLine(filler, drawn.bottom, write);
}

}  // namespace vandrel
