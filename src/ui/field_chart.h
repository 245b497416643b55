// SPDX-License-Identifier: MIT
#pragma once

#include <QChartView>

#include "store/record_store.h"

class QBarSeries;
class QLineSeries;
class QValueAxis;

namespace qalix {

/// The chart of one field over the stored records, one data point per record
/// at x = its record number: a line, or bars. It owns its chart, series and
/// axes; the window only says what to draw.
class FieldChart : public QChartView {
    Q_OBJECT
public:
    explicit FieldChart(QWidget* parent = nullptr);

    /// Refills the chart with `field` (1 to 33) over every record of `store`,
    /// as bars or as a line. Field 0 (nothing selected yet) draws an empty chart.
    void Draw(const RecordStore& store, int field, bool bars);

private:
    QLineSeries* line_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QValueAxis* recordAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
};

}  // namespace qalix
