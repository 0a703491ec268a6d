-- Version 6: exchanges carry the moment they were stored (the shift handover counts by it).
-- Exchanges stored before keep no time.
ALTER TABLE T_DHRecord ADD COLUMN IF NOT EXISTS StoreTime timestamp;
