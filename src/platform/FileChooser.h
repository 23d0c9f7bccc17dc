#pragma once

#include <QString>

#include <functional>
#include <optional>

// Lets the user pick one existing file, or a place to save one. The answer
// comes later, on the GUI thread: the chosen file's path, or nothing when the
// user cancelled.
class FileChooser {
public:
    using Done = std::function<void(std::optional<QString> path)>;
    virtual ~FileChooser() = default;
    virtual void chooseFile(const QString& message, Done done) = 0;
    // Only files matching nameFilter ("JSON files (*.json)") are offered.
    virtual void chooseFileOfType(const QString& message, const QString& nameFilter, Done done) = 0;
    // proposedName is the file name filled in; nameFilter as above.
    virtual void chooseSaveFile(const QString& message, const QString& proposedName, const QString& nameFilter,
                                Done done) = 0;
    // One existing folder; a chooser that cannot offer folders answers nothing.
    virtual void chooseFolder(const QString& message, Done done)
    {
        (void)message;
        done(std::nullopt);
    }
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
    void chooseFileOfType(const QString& message, const QString& nameFilter, Done done) override
    {
        lastFilter = nameFilter;
        chooseFile(message, std::move(done));
    }
    void chooseSaveFile(const QString& message, const QString& proposedName, const QString& nameFilter,
                        Done done) override
    {
        lastProposedName = proposedName;
        ++saveRequests;
        chooseFileOfType(message, nameFilter, std::move(done));
    }
    void chooseFolder(const QString& message, Done done) override
    {
        ++folderRequests;
        chooseFile(message, std::move(done));
    }
    std::optional<QString> nextChoice;
    QString lastMessage;
    QString lastFilter;
    QString lastProposedName;
    int saveRequests = 0;
    int folderRequests = 0;
    int requests = 0;
};
