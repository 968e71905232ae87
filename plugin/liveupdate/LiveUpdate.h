// The one-time conversion of data written by earlier versions. Runs on the user-interface thread.
#pragma once

class CLiveUpdate {
public:
    CLiveUpdate() = default;
    CLiveUpdate(const CLiveUpdate&) = delete;
    CLiveUpdate& operator=(const CLiveUpdate&) = delete;

    // The account of another service the conversion remembered (type 2 or 3), else 0; forgotten
    // once the start sequence has opened its redirect page.
    int RememberedPartnerType() const { return m_partnerType; }
    void ForgetPartner() { m_partnerType = 0; }

private:
    int m_partnerType = 0;
};
