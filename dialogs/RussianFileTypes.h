#pragma once
// The "Type" column of the open dialog. Qt's translation has no entry for the
// toolkit's file type names, so they are given here in Russian.

#include <QFileIconProvider>

namespace mdlDlgBox {

class RussianFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override;
};

}  // namespace mdlDlgBox
