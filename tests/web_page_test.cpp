// The web page of the last callers in a real browser: headless Chromium loads it from a file
// and a probe page beside it reads back its text, its colours and its elements.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/binary_test.hpp"
#include "support/run_fixture.hpp"
#include "support/test_support.hpp"
#include "text/cp437.hpp"

namespace vandrel {
namespace {

using testing::contains;
using testing::crlf;
using testing::readFile;
using testing::writeFile;

// The end of each probe: the page's title, and what was found written where the test reads it.
const char* const kReport = R"(  out.push('title=' + encodeURIComponent(d.title));
  const result = document.createElement('pre');
  result.id = 'result';
  result.textContent = out.join('\n');
  document.body.appendChild(result);
});
</script></body></html>
)";

// The page in three frames: one to read, and a phone's and a desktop's window, whose widths the
// page must keep to.
const std::string kProbe = R"(<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="index.html"></iframe>
<iframe id="phone" src="index.html" style="border:0;width:400px;height:800px"></iframe>
<iframe id="desktop" src="index.html" style="border:0;width:1000px;height:700px"></iframe>
<script>
window.addEventListener('load', () => {
  const out = [];
  for (const id of ['phone', 'desktop']) {
    const w = document.getElementById(id).contentDocument;
    const right = Math.max(...[...w.querySelectorAll('span')].map(e => e.getBoundingClientRect().right));
    out.push(id + '=' + w.documentElement.scrollWidth + '/' + w.documentElement.clientWidth + '/' +
             Math.ceil(right));
  }
  const d = document.getElementById('f').contentDocument;
  const time = d.querySelector('time');
  out.push('datetime=' + (time ? time.getAttribute('datetime') : ''));
  out.push('made=' + encodeURIComponent(time ? time.parentNode.textContent : ''));
  out.push('text=' + encodeURIComponent(d.querySelector('pre').textContent));
  for (const name of ['a1f', 'a0f', 'a0c', 'a0b']) {
    const style = getComputedStyle(d.querySelector('span.' + name));
    out.push(name + '=' + style.color + '/' + style.backgroundColor);
  }
  out.push('elements=' + [...new Set([...d.querySelectorAll('*')].map(e => e.tagName))].join(','));
)" + std::string(kReport);

// Asks the shell for each name in turn and returns the first that command -v finds, or an empty
// string when neither is installed. Each test skips on the empty string before it goes on, because
// probe() puts the name straight into its command line.
std::string browser() {
  for (const char* name : {"chromium", "chromium-browser"}) {
    if (std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0) {
      return name;
    }
  }
  return "";
}

// Undoes encodeURIComponent byte by byte, so that %C3%A9 becomes the two bytes of a UTF-8 é. The
// probes encode page text this way because their report holds one NAME=VALUE per line and comes
// back as dumped HTML: a raw line break would split a value, and a raw < or & would return as an
// entity.
std::string decodeUri(const std::string& text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign; a shorter tail is copied as it stands. What
    // follows must be hexadecimal, as encodeURIComponent writes it, since std::stoi throws on
    // anything else.
    if (text[i] == '%' && i + 2 < text.size()) {
      bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      // With the loop's own step this passes all three characters of the escape.
      i += 2;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

// The page drawn from examples/templates/lastcall.html: its rows, its stripes and its elements.
const std::string kTemplateProbe = R"(<!DOCTYPE html><html><body>
<iframe id="f" src="index.html"></iframe>
<script>
window.addEventListener('load', () => {
  const d = document.getElementById('f').contentDocument;
  const out = [];
  out.push('rows=' + encodeURIComponent([...d.querySelectorAll('tr')].map(r =>
      [...r.children].map(c => c.textContent).join('|')).join('\n')));
  out.push('odd=' + getComputedStyle(d.querySelector('tr.odd')).backgroundColor);
  out.push('even=' + getComputedStyle(d.querySelector('tr.even')).backgroundColor);
  out.push('elements=' + [...new Set([...d.querySelectorAll('*')].map(e => e.tagName))].join(','));
  out.push('policy=' + encodeURIComponent(
      [...d.querySelectorAll('head meta[http-equiv]')].map(m => m.content).join(';')));
)" + std::string(kReport);

// What the probe found, by name.
std::map<std::string, std::string> probe(const std::string& folder,
                                         const std::string& page = kProbe) {
  // The probe must lie in the same folder as index.html, which its frames name by a relative path.
  writeFile(folder + "/probe.html", page);
  // --dump-dom prints the document as it stands after the scripts have run, so the pre element
  // that the probe appends is in the output. Chromium otherwise treats each file as an origin of
  // its own, and --allow-file-access-from-files lets the probe reach into its frames. The virtual
  // time budget lets the page's timers run ahead without real waiting, and timeout ends a browser
  // that hangs.
  auto result = testing::runCommand(
      folder, {"timeout", "120", browser(), "--headless", "--no-sandbox", "--disable-gpu",
               "--disable-dev-shm-usage", "--allow-file-access-from-files",
               "--virtual-time-budget=5000", "--dump-dom", "file://" + folder + "/probe.html"});
  std::map<std::string, std::string> found;
  // The probe's script is in the dump too, but it never spells this tag out, so the first match is
  // the element it built. If the script throws earlier, for instance because a selector found
  // nothing, the element is missing and the map comes back empty, which the tests assert against.
  std::size_t start = result.output.find("<pre id=\"result\">");
  // When start is npos this search finds nothing either, so one check after both is enough.
  std::size_t end = result.output.find("</pre>", start);
  if (start == std::string::npos || end == std::string::npos) return found;
  // Moves past the tag itself, which would otherwise become part of the first name.
  start += std::string("<pre id=\"result\">").size();
  std::istringstream lines(result.output.substr(start, end - start));
  for (std::string line; std::getline(lines, line);) {
    std::size_t equals = line.find('=');
    // Splits at the first equals sign, so later ones stay in the value. The tests read the map
    // with [], where a name that was not reported gives an empty string and fails its comparison.
    if (equals != std::string::npos) found[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return found;
}

TEST(WebPage, ABrowserShowsTheBulletinsLinesInVgaColoursAndRunsNothing) {
  if (browser().empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  testing::TempFolder folder;
  // One run writes the list twice, as a page and as plain text, and the plain file later serves as
  // the expected text. Byte 0x82 is é in code page 437 and must reach the browser as UTF-8, while
  // <b>& must stay literal. The call log is off, so the page has none of the charts and tables
  // that the next test expects.
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=Caf\x82 <b>&", "OUTFILE=index.html /HTML /NODE",
                  "OUTFILE=PLAIN.TXT /NODE", "CALLLOG=NO"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // Histories written before names were cleaned, with markup where a caller's name stands.
  writeFile(folder.file("KELVORIN.2"),
            crlf({"<script>alert(1)</script>   19:02   03-06   1     Wilmslow",
                  "<img src=x onerror=alert(1)>17:45   03-06   2     A & B \"'"}));
  ASSERT_EQ(testing::runBinary(folder.path(), {}, testing::noFixedTime()).exitCode, 0);
  auto found = probe(folder.path());
  ASSERT_FALSE(found.empty()) << "the browser gave no result";

  // The text of the page is the plain bulletin's, line for line.
  std::istringstream plain(readFile(folder.file("PLAIN.TXT")));
  std::string lines;
  for (std::string line; std::getline(plain, line);) {
    // The browser's text has bare line feeds and is UTF-8, so each line of the plain file loses
    // its last character and is converted before the comparison.
    lines += cp437ToUtf8(line.substr(0, line.size() - 1)) + "\n";  // without its CR
  }
  EXPECT_EQ(decodeUri(found["text"]), lines);
  EXPECT_EQ(decodeUri(found["title"]), "Last Callers to Caf\xC3\xA9 <b>&");

  // In these class names the first digit goes with the background and the second with the text: 1f
  // is white on blue, 0c light red on black. The colours are computed ones, so a span that set no
  // background would report rgba(0, 0, 0, 0) and not black.
  EXPECT_EQ(found["a1f"], "rgb(255, 255, 255)/rgb(0, 0, 170)") << "the title box";
  EXPECT_EQ(found["a0f"], "rgb(255, 255, 255)/rgb(0, 0, 0)") << "the header";
  EXPECT_EQ(found["a0c"], "rgb(255, 85, 85)/rgb(0, 0, 0)") << "the rule";
  EXPECT_EQ(found["a0b"], "rgb(85, 255, 255)/rgb(0, 0, 0)") << "the callers";
  // Nothing but the elements Vandrel writes: the callers' markup is text.
  EXPECT_EQ(found["elements"], "HTML,HEAD,META,TITLE,STYLE,BODY,PRE,SPAN,P,TIME");

  // When it was made, under the list: the run's local time with its offset from UTC.
  LocalTime now;
  // Reads the time off the page itself, so the check further down compares the page's two
  // spellings of one moment and needs no clock of its own.
  std::sscanf(found["datetime"].c_str(), "%4d-%2d-%2dT%2d:%2d", &now.year, &now.month, &now.day,
              &now.hour, &now.minute);
  EXPECT_TRUE(std::regex_match(found["datetime"],
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d)")))
      << found["datetime"];
  EXPECT_TRUE(std::regex_match(
      decodeUri(found["made"]),
      std::regex(R"(Updated \d{1,2} [A-Z][a-z]+ \d{4} at \d\d:\d\d \(UTC[+-]\d\d:\d\d\))")))
      << decodeUri(found["made"]);
  // The numbers carry no leading zero: a datetime of 2027-03-06 asks for "6 " and "2027 at " in
  // the words.
  EXPECT_TRUE(contains(decodeUri(found["made"]), std::to_string(now.day) + " ") &&
              contains(decodeUri(found["made"]), std::to_string(now.year) + " at "))
      << "the words tell the time the attribute holds";

  // A phone's window and a desktop's: nothing scrolls sideways, the title box is whole.
  for (const char* window : {"phone", "desktop"}) {
    SCOPED_TRACE(window);
    int scrollWidth = 0, windowWidth = 0, rightmost = 0;
    // All three numbers must be read, since the zeros they start with would pass both comparisons
    // below.
    ASSERT_EQ(
        std::sscanf(found[window].c_str(), "%d/%d/%d", &scrollWidth, &windowWidth, &rightmost), 3)
        << found[window];
    EXPECT_LE(scrollWidth, windowWidth) << found[window];
    // Content that is clipped does not widen the scroll width, so the right edge of the furthest
    // span is checked as well. The probe rounds it up: an edge at 400.2 counts as 401 and fails in
    // a window of 400.
    EXPECT_LE(rightmost, windowWidth) << "a line runs out of the window";
  }
}

// The page of a board that keeps the call log, read in a window and in a phone's.
const std::string kLoggedProbe = R"(<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="index.html"></iframe>
<iframe id="phone" src="index.html" style="border:0;width:400px;height:800px"></iframe>
<script>
window.addEventListener('load', () => {
  const out = [];
  const w = document.getElementById('phone').contentDocument;
  out.push('phone=' + w.documentElement.scrollWidth + '/' + w.documentElement.clientWidth);
  const d = document.getElementById('f').contentDocument;
  out.push('text=' + encodeURIComponent(d.querySelector('pre').textContent));
  out.push('times=' + [...d.querySelectorAll('pre time')].map(t => t.getAttribute('datetime')).join(','));
  out.push('charts=' + encodeURIComponent([...d.querySelectorAll('svg > title')].map(t => t.textContent).join('|')));
  out.push('bars=' + [...d.querySelectorAll('svg')].map(s => s.querySelectorAll('rect').length).join(','));
  out.push('frequent=' + encodeURIComponent([...d.querySelectorAll('table:not(details table) td bdi')].map(b => b.textContent).join('|')));
  out.push('elements=' + [...new Set([...d.querySelectorAll('*')].map(e => e.tagName))].sort().join(','));
)" + std::string(kReport);

TEST(WebPage, ABrowserShowsEveryCallersOwnLettersAndTheCallsFromTheLog) {
  if (browser().empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  testing::TempFolder folder;
  writeFile(folder.file("KELVORIN.CFG"), crlf({"BBSNAME=World", "OUTFILE=index.html /HTML /NODE"}));
  const auto& callers = testing::kInternationalCallers;
  // One run for each caller, a minute apart, with DOOR.SYS rewritten each time and the folder
  // kept, so the last page lists what all the runs left behind. The minute is a single digit put
  // after "11:0", which holds for up to ten callers.
  for (std::size_t i = 0; i < callers.size(); ++i) {
    writeFile(folder.file("DOOR.SYS"),
              testing::doorSys(callers[i].first, callers[i].second, std::to_string(i + 1)));
    testing::RunOptions options;
    options.at = "2027-01-04 11:0" + std::to_string(i) + ":00";
    ASSERT_EQ(testing::runBinary(folder.path(), {}, options).exitCode, 0);
  }
  auto found = probe(folder.path(), kLoggedProbe);
  ASSERT_FALSE(found.empty()) << "the browser gave no result";
  std::string text = decodeUri(found["text"]);
  for (const auto& [name, town] : callers) {
    EXPECT_TRUE(contains(text, name)) << name << "\n" << text;
    EXPECT_TRUE(contains(text, town)) << town;
  }
  // The fifth caller has index 4, hence minute 04 and the 5 that was passed to doorSys.
  EXPECT_TRUE(contains(text, "11:04   01-04-2027   5     ")) << text;
  // The latest call comes first, the reverse of the order of the runs.
  EXPECT_EQ(found["times"],
            "2027-01-04T11:04:00+00:00,2027-01-04T11:03:00+00:00,2027-01-04T11:02:00+00:00,"
            "2027-01-04T11:01:00+00:00,2027-01-04T11:00:00+00:00");
  EXPECT_EQ(decodeUri(found["charts"]),
            "Calls per day, the last 30 days|Calls by the hour of the day, the last 30 days");
  // Every call falls on one day and within one hour, yet there are 30 and 24 bars: days and hours
  // without calls have a rect too.
  EXPECT_EQ(found["bars"], "30,24");
  // The probe's selector leaves out tables inside a details element, so the name must stand in a
  // table that is open to view.
  EXPECT_TRUE(contains(decodeUri(found["frequent"]), callers.back().first));
  // Inline pictures and tables, and still nothing that runs or loads.
  EXPECT_EQ(found["elements"],
            "BDI,BODY,CAPTION,DETAILS,FIGCAPTION,FIGURE,H2,HEAD,HTML,META,P,PRE,SPAN,STYLE,"
            "SUMMARY,TABLE,TBODY,TD,TH,TIME,TITLE,TR,desc,line,rect,svg,title");
  // SVG elements keep their lower case in tagName, which is why the sorted list above ends with
  // them.
  int scrollWidth = 0, windowWidth = 0;
  ASSERT_EQ(std::sscanf(found["phone"].c_str(), "%d/%d", &scrollWidth, &windowWidth), 2);
  EXPECT_LE(scrollWidth, windowWidth) << "the page scrolls sideways on a phone";
}

TEST(WebPage, ABrowserShowsAPageDrawnFromATemplateWithTheCallersAsText) {
  if (browser().empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  testing::TempFolder folder;
  std::string source = std::string(VANDREL_SOURCE_DIR) + "/examples/templates/lastcall.html";
  // The template is copied beside the configuration, which names it without a folder.
  writeFile(folder.file("lastcall.html"), readFile(source));
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=Caf\x82 <b>&", "OUTFILE=index.html /HTML /NODE",
                  "TEMPLATE=index.html lastcall.html"}));
  writeFile(folder.file("DOOR.SYS"), testing::doorSys("Ada Lovelace"));
  // Markup stands in the node column as well as in the names. Fields left out here take
  // historyLine's defaults, which show up below as 21:14 and 03-06.
  writeFile(folder.file("KELVORIN.2"),
            crlf({testing::historyLine(
                      {.name = "<script>alert(1)</script>", .from = "Wilmslow", .node = "<i>"}),
                  testing::historyLine({.name = "<img src=x onerror=alert(1)>",
                                        .from = "A & B \"'",
                                        .node = "7",
                                        .time = "17:45"})}));
  ASSERT_EQ(testing::runBinary(folder.path(), {}, testing::noFixedTime()).exitCode, 0);
  auto found = probe(folder.path(), kTemplateProbe);
  ASSERT_FALSE(found.empty()) << "the browser gave no result";
  std::vector<std::string> rows;
  std::istringstream shown(decodeUri(found["rows"]));
  // The probe joined cells with | and rows with line feeds, so this can split only after decoding.
  for (std::string row; std::getline(shown, row);) rows.push_back(row);
  // Stops the test here on another count, because the lines below index four rows.
  ASSERT_EQ(rows.size(), 4u) << decodeUri(found["rows"]);
  EXPECT_EQ(rows[0], "#|Name|From|Time|Date|Node");
  // The first 25 characters run up to the bar after the town. The time and date that follow depend
  // on the run, so only the start and the end of this row are compared.
  EXPECT_EQ(rows[1].substr(0, 25), "1|Ada Lovelace|Media, PA|");
  EXPECT_EQ(rows[1].substr(rows[1].size() - 2), "|2");
  EXPECT_EQ(rows[2], "2|<script>alert(1)</script>|Wilmslow|21:14|03-06|<i>");
  EXPECT_EQ(rows[3], "3|<img src=x onerror=alert(1)>|A & B \"'|17:45|03-06|7");
  EXPECT_EQ(decodeUri(found["title"]), "Last callers of Caf\xC3\xA9 <b>&");
  // The stripes of the template's own style, which the page's policy lets in.
  EXPECT_EQ(found["odd"], "rgb(24, 36, 48)");
  // This is the computed value of a row with no background, so only the odd rows are coloured.
  EXPECT_EQ(found["even"], "rgba(0, 0, 0, 0)");
  EXPECT_EQ(found["elements"], "HTML,HEAD,META,TITLE,STYLE,BODY,H1,TABLE,TBODY,TR,TH,TD,P");
  // The probe joins every http-equiv meta it finds in the head, so equality also shows that there
  // is just one. Browsers ignore such a policy outside the head.
  EXPECT_EQ(decodeUri(found["policy"]), "default-src 'none'; style-src 'unsafe-inline'");
}

// A template with no head of its own, a header first and a field where an attribute's value
// stands without quotes.
const std::string kBareTemplateProbe = R"(<!DOCTYPE html><html><body>
<iframe id="f" src="index.html"></iframe>
<script>
window.addEventListener('load', () => {
  const d = document.getElementById('f').contentDocument;
  const out = [];
  out.push('policy=' + encodeURIComponent(
      [...d.querySelectorAll('head meta[http-equiv]')].map(m => m.content).join(';')));
  out.push('attributes=' + encodeURIComponent([...d.querySelectorAll('td')].map(c =>
      [...c.attributes].map(a => a.name + ':' + a.value).join(',')).join('|')));
)" + std::string(kReport);

TEST(WebPage, APageWithoutAHeadGetsOneAndAFieldInATagStaysItsValue) {
  if (browser().empty()) GTEST_SKIP() << "Chromium is not installed (Debian package chromium)";
  testing::TempFolder folder;
  // The header element makes the parser close the implied head and open the body, so a policy
  // placed after it would come too late.
  writeFile(folder.file("page.tpl"),
            "<!DOCTYPE html>\n<header><h1>{{BBS}}</h1></header>\n<table>\n"
            "<tr><td class={{LOCATION}}>{{NAME}}</td></tr>\n</table>\n");
  writeFile(folder.file("KELVORIN.CFG"),
            crlf({"BBSNAME=Harbour", "OUTFILE=index.html /HTML", "TEMPLATE=index.html page.tpl"}));
  // Put bare into class=, this town would end at its first space and leave onclick and title as
  // attributes of their own.
  writeFile(folder.file("DOOR.SYS"),
            testing::doorSys("Ada Lovelace", "x onclick=alert(1) title=owned"));
  ASSERT_EQ(testing::runBinary(folder.path(), {}, testing::noFixedTime()).exitCode, 0);
  auto found = probe(folder.path(), kBareTemplateProbe);
  ASSERT_FALSE(found.empty()) << "the browser gave no result";
  EXPECT_EQ(decodeUri(found["policy"]), "default-src 'none'; style-src 'unsafe-inline'");
  // One cell with one attribute: the whole town, spaces included, is the value of class.
  EXPECT_EQ(decodeUri(found["attributes"]), "class:x onclick=alert(1) title=owned");
}

}  // namespace
}  // namespace vandrel
