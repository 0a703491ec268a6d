-- Bills and top-ups carry the moment they were stored (the shift handover counts by it).
-- Rows stored before keep no time.
ALTER TABLE T_CardCash ADD COLUMN IF NOT EXISTS StoreTime timestamp;
ALTER TABLE T_Money ADD COLUMN IF NOT EXISTS StoreTime timestamp;
