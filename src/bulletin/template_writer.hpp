#pragma once

#include "bulletin/bulletin_writer.hpp"
#include "bulletin/templates.hpp"

// Writes a bulletin from the sysop's template: its top, a line for each caller from the caller's
// lines in turn, its bottom. Text from outside is carried as the language carries it in its own
// layout, and where the template's own bytes before a field could begin a board's code, the
// colour in force is written again first, so that nothing from outside finishes a code the
// template began.
namespace vandrel {

void writeTextFromTemplate(TextWriter& out, const BulletinInput& input,
                           const TextLanguage& language, const Template& drawn);

// A web page from an HTML template, each field's text escaped; the page's Content-Security-Policy
// goes into the template's head unless the head sets one of its own.
void writePageFromTemplate(TextWriter& page, const BulletinInput& input, const Template& drawn);

}  // namespace vandrel
