-- Version 2: members are found by the Pinyin initials of their name. The
-- program fills the key of the existing rows right after this step.
ALTER TABLE T_Card ADD COLUMN NameKey citext;
