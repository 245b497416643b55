// SPDX-License-Identifier: MIT
#pragma once

#include <limits>

#include <QChartView>

#include "store/record_store.h"

class QBarSeries;
class QCategoryAxis;
class QLineSeries;
class QValueAxis;

namespace qalix {

/// The chart of one field over the stored records, one data point per record
/// at x = its record number: a line, or bars. It owns its chart, series and
/// axes; the window only says what to draw.
class FieldChart : public QChartView {
    Q_OBJECT
public:
    /// `decimalPoint` is the separator of the value labels, the one of the value boxes.
    explicit FieldChart(char decimalPoint, QWidget* parent = nullptr);

    /// Refills the chart with `field` (1 to 33) over every record of `store`,
    /// as bars or as a line. Field 0 (nothing selected yet) draws an empty chart.
    void Draw(const RecordStore& store, int field, bool bars);
    /// Adds records `firstNewRecord` to RecordCount() of `store` to the chart
    /// that the last Draw made of it, without drawing the others again.
    void AppendRecords(const RecordStore& store, int firstNewRecord);

private:
    /// The lowest and highest value a drawing charts; low > high when it charts none.
    struct Extent {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };

    Extent FillLine(const RecordStore& store, int field, int count);
    Extent FillBars(const RecordStore& store, int field, int count);
    /// A range of round numbers around the extent, labelled in steps.
    void SetValueRange(Extent extent);
    void SetRecordRange(int count);

    char decimalPoint_;
    // What the last Draw charted, for AppendRecords.
    int drawnField_ = 0;
    bool drawnBars_ = false;
    Extent drawnExtent_;
    QLineSeries* line_ = nullptr;
    QBarSeries* bars_ = nullptr;
    QValueAxis* recordAxis_ = nullptr;
    QCategoryAxis* valueAxis_ = nullptr;  // labels of its own, with the boxes' decimal separator
};

}  // namespace qalix
