#pragma once

#include <QString>

#include <functional>
#include <optional>

// Lets the user pick one existing file. The answer comes later, on the GUI
// thread: the chosen file's path, or nothing when the user cancelled.
class FileChooser {
public:
    using Done = std::function<void(std::optional<QString> path)>;
    virtual ~FileChooser() = default;
    virtual void chooseFile(const QString& message, Done done) = 0;
};

// Answers at once with what a test set; remembers the message shown.
class MemoryFileChooser : public FileChooser {
public:
    void chooseFile(const QString& message, Done done) override
    {
        lastMessage = message;
        ++requests;
        done(nextChoice);
    }
    std::optional<QString> nextChoice;
    QString lastMessage;
    int requests = 0;
};
