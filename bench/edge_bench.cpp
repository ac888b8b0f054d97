// What the label-edge check costs on the longest runs: 1 to 999,999 in the
// faces that kern their digits and in the program's Chinese face, plain, with
// a prefix and total, and zero-padded; and a run just short enough to have
// every text measured. Prints the median of a few runs of each, in
// milliseconds (the print command runs the check once per click).

#include "label_edge.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    struct Case {
        const char* name;
        const char* face;
        int first, last;
        CartonNumberFormat format;
    };
    CartonNumberFormat marked;
    marked.prefix = QStringLiteral("C/NO. ");
    marked.withTotal = true;
    CartonNumberFormat padded;
    padded.minDigits = 6;
    const Case cases[] = {
        {"1-999999 Liberation Sans", "Liberation Sans", 1, 999999, {}},
        {"1-999999 Liberation Serif", "Liberation Serif", 1, 999999, {}},
        {"1-999999 WenQuanYi Micro Hei", "WenQuanYi Micro Hei", 1, 999999, {}},
        {"1-999999 Liberation Sans, C/NO. prefix and total", "Liberation Sans", 1, 999999, marked},
        {"1-999999 Liberation Sans, 6 digits", "Liberation Sans", 1, 999999, padded},
        {"1-10000 Liberation Sans (each text measured)", "Liberation Sans", 1, 10000, {}},
    };
    for (const Case& c : cases) {
        PrintJobRecord job;
        NumberElement number{300.0 / 470, 300.0 / 665, 50, QString::fromLatin1(c.face), 0, 0};
        job.firstNumber = c.first;
        job.lastNumber = c.last;
        job.numberFormat = c.format;
        std::vector<double> ms;
        int widest = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            widest = numberPastLabelEdge(job, number, QSize(470, 665)).value_or(0);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-52s %8.2f ms (slowest %.2f ms; names %d)\n", c.name, ms[ms.size() / 2],
                    *std::max_element(ms.begin(), ms.end()), widest);
    }
    return 0;
}
