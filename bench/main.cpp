#include "Bench.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    bench_analysis();
    return 0;
}
