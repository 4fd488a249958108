#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

class Wordlist;

// The states of the project before the user's last commands, to go back to
// ("撤销") and forward again ("重做"). A state is the project as its file
// holds it, compressed; going back reads it into the word list and saves.
// One step is one user command, however many saves it made.
class History {
public:
    // At 5,000 entries a state is about 600 KB compressed: 100 steps stay
    // well under 100 MB.
    static constexpr int kept = 100;

    struct Step {
        QString name;      // the command as the user saw it ("删除记音")
        QStringList place; // where it was made, as the frame describes it
        QByteArray state;  // the project on the other side of the step
        bool compressed = false;
    };

    explicit History(Wordlist &wordlist) : wl_(wordlist) {}
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // A user command from its start to the end of the scope: when the
    // project was saved meanwhile, it becomes the step to undo, and the steps
    // to redo go. Commands started inside another belong to the outer one.
    class Command {
    public:
        Command(History &history, const QString &name);
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        History &history_;
    };

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step that undo (redo) takes; only while there is one.
    const Step &undoStep() const { return undo_.back(); }
    const Step &redoStep() const { return redo_.back(); }
    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }
    // Memory held by the states.
    qint64 bytes() const;

    // Puts the project back as it was before the last command (after the
    // last command undone) and saves; returns that step, now on the other
    // side. A failing save is passed on after the word list has told its
    // frame: the project in memory is the restored one all the same.
    Step undo();
    Step redo();

    // Where the frame stands now, asked at every command's start.
    std::function<QStringList()> place;
    // Told whenever the steps change (a command ended, undo, redo).
    std::function<void()> changed;

private:
    void begin(const QString &name);
    void end();
    Step move(std::deque<Step> &from, std::deque<Step> &to);
    // Only the newest step of each side keeps its state plain: undo and
    // redo in turn then never wait for the compression (a 200 ms target).
    static void push(std::deque<Step> &steps, Step step);
    void notify() {
        if (changed) changed();
    }

    Wordlist &wl_;
    std::deque<Step> undo_, redo_;
    int depth_ = 0;
    QByteArray before_; // the state at the outer command's start, plain
    QString name_;
    QStringList place_;
    quint64 saves_ = 0; // the word list's saves at that start
};
