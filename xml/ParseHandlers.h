#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <atomic>
#include <libxml/parser.h>

namespace Tovrel {

class ParseBudget;
class ParseClock;
class TreeBuilder;

// The first error the parser reports: the one that tells the user what is
// wrong; those after it mostly follow from it.
struct FirstError {
    QString text; // the parser's own words
    int code = 0;
    QString name;  // the element, attribute or entity concerned, when the parser says
    QString other; // a second one, such as the tag that closed another
    int number = 0;
    int line = 0;
    int column = 0;
};

// What every callback of one parse reads, libxml2's parsers of entities
// included: where the tree goes, and whether the parse must stop.
struct ParseState {
    // Why a parse was stopped before its end.
    enum class Stop { None, Memory, Time, Attributes, Declarations, LongText, Interrupted };

    xmlParserCtxtPtr document = nullptr; // the document's own parser
    ParseBudget *budget = nullptr;
    ParseClock *clock = nullptr;
    const qint64 *bytesTaken = nullptr; // the document's bytes so far, for the clock
    const std::atomic<bool> *interrupted = nullptr;
    TreeBuilder *builder = nullptr; // none: libxml2 builds its own tree
    FirstError firstError;
    QSet<QByteArray> wholeNames; // "prefix:name" of undeclared prefixes
    Stop stop = Stop::None;
    unsigned callbacks = 0;
    int attributeDeclarations = 0;
    qint64 entityCopyBytes = 0;
};

// The most attributes an element may have, namespace declarations counted:
// libxml2 checks each against all before it. Also the most attributes a
// document's DTD may declare, which libxml2 goes through at every tag.
inline constexpr int kMaxAttributes = 256;

// Makes the callbacks of context go through the checks of state, and build
// state's tree when it has a builder. Call after the parser's options are
// set: they choose some callbacks.
void InstallHandlers(xmlParserCtxtPtr context, ParseState &state);

// libxml2's structured error callback, keeping the first error in the
// ParseState of the parser that reports it.
void KeepFirstError(void *parser, xmlErrorPtr error);

} // namespace Tovrel
