/*
 * Records each run as a numbered entry and completes it when finish() is called with that number,
 * by the test or at once by the responder. Parsing happens directly inside finish(), while done
 * goes through the handoff, so callers see their answer only after control has returned to the
 * event loop.
 */
#pragma once

#include "CodexBarRunner.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The usage tool played by the test: runs wait until finish() unless a
// responder answers them on the next event-loop turn.
class FakeUsageTool : public UsageTool {
public:
    struct Result {
        std::optional<CodexBarRunnerError> error;
        QByteArray output;
    };
    using Responder = std::function<Result(const QStringList& arguments)>;

    struct Run {
        QStringList arguments;
        Parse parse;
        Handoff handoff;
        Done done;
        bool finished = false;
    };

    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void setFound(bool found) { m_found = found; }

    void run(const QStringList& arguments, Parse parse, const Handoff& handoff, Done done) override
    {
        // The entry has to be in the list before the responder's answer is applied, because
        // finish() looks it up by index, here the last one.
        m_runs.append({arguments, std::move(parse), handoff, std::move(done)});
        if (m_responder)
            finish(int(m_runs.size() - 1), m_responder(arguments));
    }

    void locate(const Handoff& handoff, std::function<void(bool found)> done) override
    {
        // The flag is copied now, so a later setFound() does not change an answer already on its
        // way.
        handoff.post([done, found = m_found] { done(found); });
    }

    const QList<Run>& runs() const { return m_runs; }
    QList<QStringList> argumentLists() const
    {
        QList<QStringList> lists;
        for (const Run& r : m_runs)
            lists << r.arguments;
        return lists;
    }
    // Answers run index, later, through its handoff.
    void finish(int index, const Result& result)
    {
        Run& run = m_runs[index];
        run.finished = true;
        UsageTool::Outcome outcome;
        outcome.error = result.error;
        // A failed run skips the parser and leaves the outcome without a value.
        if (!result.error && run.parse)
            outcome.value = run.parse(result.output);
        run.handoff.post([done = run.done, outcome] { done(outcome); });
    }
    int unfinished() const
    {
        return int(std::count_if(m_runs.begin(), m_runs.end(), [](const Run& r) { return !r.finished; }));
    }

private:
    Responder m_responder;
    QList<Run> m_runs;
    bool m_found = true;
};

inline const QStringList usageArguments(const QString& source)
{
    return {"usage", "--provider", "codex", "--source", source, "--format", "json", "--json-only"};
}

inline const QStringList costArguments()
{
    return {"cost", "--provider", "both", "--days", "1", "--format", "json", "--json-only"};
}
