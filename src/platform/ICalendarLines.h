#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The iCalendar text of a file as its content lines, for the changes that must
// keep every byte they do not touch: parameters, folding, line ends, order.
namespace ICalendarLines {

struct Line {
    qsizetype begin = 0;  // first byte of the line in the text
    qsizetype end = 0;    // past its line break, continuation lines included
    QByteArray unfolded;  // without line breaks and folding
    QByteArray name;      // upper case
    qsizetype valueAt = -1; // index in `unfolded` past the colon; -1 without one
    QByteArray value() const { return valueAt < 0 ? QByteArray() : unfolded.mid(valueAt); }
};

QList<Line> split(const QByteArray& text);

// The text without END lines that close nothing. libical writes a warning
// to standard error for each one and then ignores it.
QByteArray withoutStrayEnds(const QByteArray& text);

// Changes to the own properties of the first to-do in the first calendar that
// is not a changed occurrence, made to its lines in place. Properties of the
// components inside it (alarms) are not its own.
class TodoEditor {
public:
    explicit TodoEditor(const QByteArray& text);

    bool found() const { return m_endLine >= 0; }
    // The value of its first property of that name, as written.
    std::optional<QByteArray> value(const QByteArray& name) const;
    // Gives the first property of that name the value, keeping its name and
    // parameters, and drops any further ones. Without one, adds it when asked.
    void set(const QByteArray& name, const QByteArray& value, bool addWhenMissing);
    QByteArray result() const;

private:
    struct Replacement {
        qsizetype begin;
        qsizetype end;
        QByteArray bytes;
    };
    QByteArray folded(const QByteArray& line) const;

    QByteArray m_text;
    QByteArray m_lineBreak = "\r\n";
    QList<Line> m_own;
    qsizetype m_endLine = -1;
    QList<Replacement> m_replacements;
    QByteArray m_added;
};

} // namespace ICalendarLines
