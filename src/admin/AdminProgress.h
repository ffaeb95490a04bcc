#pragma once

#include <QFile>
#include <QString>
#include <QTextStream>
#include <unistd.h>

// A progress bar on the terminal for the commands that copy many records; it stays silent when the
// output goes to a file or a pipe.
class ProgressBar {
public:
    explicit ProgressBar(QTextStream& out) : out_(out) {}

    // A progress bar only makes sense when the output is the terminal itself.
    static bool writesToTerminal(QTextStream& out) {
        auto* file = qobject_cast<QFile*>(out.device());
        return file && file->handle() == STDOUT_FILENO && isatty(STDOUT_FILENO);
    }

    void show(const QString& table, qint64 done, qint64 total) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == shownPercent_ && table == shownTable_)
            return;
        shownPercent_ = percent;
        shownTable_ = table;
        constexpr int width = 30;
        const int filled = percent * width / 100;
        out_ << '\r' << '[' << QString(filled, QLatin1Char('#')) << QString(width - filled, QLatin1Char('-')) << "] "
             << QString::number(percent).rightJustified(3) << "%  " << done << '/' << total << ' '
             << table.leftJustified(8) << Qt::flush;
        started_ = true;
    }
    void finish() {
        if (started_)
            out_ << '\n' << Qt::flush;
        started_ = false;
    }

private:
    QTextStream& out_;
    int shownPercent_ = -1;
    QString shownTable_;
    bool started_ = false;
};
