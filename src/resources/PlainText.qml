import QtQuick

// A label for text that comes from outside: media players, calendar and
// task files, file names, other programs' messages. Qt's default format
// guesses at markup, so a title holding tags would be laid out as rich text
// and load the images it names; here every character shows as it is.
Text {
    textFormat: Text.PlainText
}
