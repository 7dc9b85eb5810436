// The three write contexts: no transactions at all, one edit session whose
// edit operation is saved every N features, and numbered database
// transactions of N features each, of which those up to a start number are
// skipped (to resume a write that failed part way).
#pragma once

#include "dataset/geodbcontextworkspace.h"
#include "dataset/igeodbcontext.h"

#include "wyn/ustring.h"

class IORXLogFile;

// The contexts without database transactions: a transaction asked for is
// warned about once, with the context's own message, and not started; there
// is none to commit, roll back or end at a boundary.
class GeodbContextWithoutTransactions : public IGeodbContext {
public:
    [[nodiscard]] uint32_t endTransactionAtBoundary() override { return 0; }
    [[nodiscard]] uint32_t startTransaction() override;
    [[nodiscard]] uint32_t commitTransaction() override { return 0; }
    [[nodiscard]] uint32_t rollbackTransaction() override { return 0; }

protected:
    GeodbContextWithoutTransactions(IORXLogFile* log, GeodbContextWorkspace* workspace, uint32_t startWarning)
        : log_(log), workspace_(workspace), startWarning_(startWarning)
    {
    }

    IORXLogFile* log_;
    GeodbContextWorkspace* workspace_;

private:
    uint32_t startWarning_;
    bool startWarningGiven_ = false;
};

class GeodbNullContext : public GeodbContextWithoutTransactions {
public:
    GeodbNullContext(IORXLogFile* log, GeodbContextWorkspace* workspace);

    [[nodiscard]] uint32_t announce() override { return 0; }
    [[nodiscard]] uint32_t beforeFeature(bool& writeIt) override;
    [[nodiscard]] uint32_t finish(bool commit) override;
    [[nodiscard]] uint32_t isEditSession() override { return 0; }
};

class GeodbEditSessionContext : public GeodbContextWithoutTransactions {
public:
    GeodbEditSessionContext(IORXLogFile* log, GeodbContextWorkspace* workspace, uint32_t interval);

    [[nodiscard]] uint32_t announce() override { return begin(); }
    [[nodiscard]] uint32_t beforeFeature(bool& writeIt) override;
    [[nodiscard]] uint32_t finish(bool commit) override;
    [[nodiscard]] uint32_t isEditSession() override { return 1; }

    // Starts editing and an edit operation (also used when a child version
    // is posted).
    [[nodiscard]] uint32_t begin();

    [[nodiscard]] uint32_t featureCount() const noexcept { return featureCount_; }

private:
    uint32_t interval_;
    uint32_t featureCount_ = 0;
};

class GeodbTransactionContext : public IGeodbContext {
public:
    GeodbTransactionContext(IORXLogFile* log, GeodbContextWorkspace* workspace,
                            uint32_t startTransactionNumber, uint32_t interval);

    [[nodiscard]] uint32_t announce() override;
    [[nodiscard]] uint32_t beforeFeature(bool& writeIt) override;
    [[nodiscard]] uint32_t endTransactionAtBoundary() override;
    [[nodiscard]] uint32_t finish(bool commit) override;
    [[nodiscard]] uint32_t startTransaction() override;
    [[nodiscard]] uint32_t commitTransaction() override;
    [[nodiscard]] uint32_t rollbackTransaction() override;
    [[nodiscard]] uint32_t isEditSession() override { return 0; }

    [[nodiscard]] uint32_t transactionNumber() const noexcept { return transactionNumber_; }
    [[nodiscard]] uint32_t featuresInTransaction() const noexcept { return featuresInTransaction_; }
    [[nodiscard]] bool transactionOpen() const noexcept { return transactionOpen_; }
    const wyn::ex::UString& productWord() const noexcept { return productWord_; }

private:
    bool skipping() const noexcept { return transactionNumber_ <= startTransactionNumber_; }

    IORXLogFile* log_;
    GeodbContextWorkspace* workspace_;
    uint32_t featuresInTransaction_ = 0;
    uint32_t startTransactionNumber_;
    uint32_t transactionNumber_ = 1;
    uint32_t interval_;
    uint32_t atBoundary_ = 1;
    bool transactionOpen_ = false;
    wyn::ex::UString productWord_;
};
