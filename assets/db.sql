-- The program's database: boost recommendations by firmware generation and the
-- firmware records by checksum. Built into assets/db.sqlite at build time; the
-- program only reads it.
CREATE TABLE HybridBoost (
  id INTEGER PRIMARY KEY,
  fVer TEXT NOT NULL,      -- firmware generation: the two characters after the first V
  motor TEXT,              -- motor class the row was tuned on
  kv INTEGER,              -- approximate kV of that wind
  note TEXT,
  motTurn INTEGER NOT NULL, -- the wind in half turns (7 = 3.5T ... 51 = 25.5T)
  boostActive INTEGER NOT NULL, -- 1..8
  boostMax INTEGER NOT NULL,    -- 1..9
  remark TEXT
);
CREATE INDEX HybridBoostByGeneration ON HybridBoost (fVer, motTurn);

-- hybrid demo ESC (STO1 V3.02)
INSERT INTO HybridBoost VALUES (1, '3.', '540 sensored', 13110, 'modified', 7, 1, 1, '');
INSERT INTO HybridBoost VALUES (2, '3.', '540 sensored', 11480, 'modified', 8, 1, 1, '');
INSERT INTO HybridBoost VALUES (3, '3.', '540 sensored', 10200, 'modified', 9, 2, 2, '');
INSERT INTO HybridBoost VALUES (4, '3.', '540 sensored', 9180, 'modified', 10, 2, 2, '');
INSERT INTO HybridBoost VALUES (5, '3.', '540 sensored', 8350, 'modified', 11, 3, 3, '');
INSERT INTO HybridBoost VALUES (6, '3.', '540 sensored', 7650, 'modified', 12, 3, 3, '');
INSERT INTO HybridBoost VALUES (7, '3.', '540 sensored', 7060, 'modified', 13, 4, 4, '');
INSERT INTO HybridBoost VALUES (8, '3.', '540 sensored', 6120, 'modified', 15, 4, 4, '');
INSERT INTO HybridBoost VALUES (9, '3.', '540 sensored', 5400, 'modified', 17, 5, 5, '');
INSERT INTO HybridBoost VALUES (10, '3.', '540 sensored', 4830, 'modified', 19, 5, 6, '');
INSERT INTO HybridBoost VALUES (11, '3.', '540 sensored', 4370, 'modified', 21, 6, 6, '');
INSERT INTO HybridBoost VALUES (12, '3.', '540 sensored', 3990, 'modified', 23, 6, 7, '');
INSERT INTO HybridBoost VALUES (13, '3.', '540 sensored', 3400, 'club', 27, 7, 7, '');
INSERT INTO HybridBoost VALUES (14, '3.', '540 sensored', 2620, 'club', 35, 7, 8, '');
INSERT INTO HybridBoost VALUES (15, '3.', '540 sensored', 2130, 'stock', 43, 8, 8, '');
INSERT INTO HybridBoost VALUES (16, '3.', '540 sensored', 1800, 'stock', 51, 8, 9, '');
-- generation 2.8
INSERT INTO HybridBoost VALUES (17, '28', '540 sensored', 13110, 'modified', 7, 1, 1, '');
INSERT INTO HybridBoost VALUES (18, '28', '540 sensored', 11480, 'modified', 8, 1, 1, '');
INSERT INTO HybridBoost VALUES (19, '28', '540 sensored', 10200, 'modified', 9, 2, 2, '');
INSERT INTO HybridBoost VALUES (20, '28', '540 sensored', 9180, 'modified', 10, 2, 2, '');
INSERT INTO HybridBoost VALUES (21, '28', '540 sensored', 8350, 'modified', 11, 3, 3, '');
INSERT INTO HybridBoost VALUES (22, '28', '540 sensored', 7650, 'modified', 12, 3, 3, '');
INSERT INTO HybridBoost VALUES (23, '28', '540 sensored', 7060, 'modified', 13, 4, 4, '');
INSERT INTO HybridBoost VALUES (24, '28', '540 sensored', 6120, 'modified', 15, 4, 4, '');
INSERT INTO HybridBoost VALUES (25, '28', '540 sensored', 5400, 'modified', 17, 5, 5, '');
INSERT INTO HybridBoost VALUES (26, '28', '540 sensored', 4830, 'modified', 19, 5, 6, '');
INSERT INTO HybridBoost VALUES (27, '28', '540 sensored', 4370, 'modified', 21, 6, 6, '');
INSERT INTO HybridBoost VALUES (28, '28', '540 sensored', 3990, 'modified', 23, 6, 7, '');
INSERT INTO HybridBoost VALUES (29, '28', '540 sensored', 3400, 'club', 27, 7, 7, '');
INSERT INTO HybridBoost VALUES (30, '28', '540 sensored', 2620, 'club', 35, 7, 8, '');
INSERT INTO HybridBoost VALUES (31, '28', '540 sensored', 2130, 'stock', 43, 8, 8, '');
INSERT INTO HybridBoost VALUES (32, '28', '540 sensored', 1800, 'stock', 51, 8, 9, '');
-- generation 2.9
INSERT INTO HybridBoost VALUES (33, '29', '540 sensored', 13110, 'modified', 7, 1, 1, '');
INSERT INTO HybridBoost VALUES (34, '29', '540 sensored', 11480, 'modified', 8, 1, 1, '');
INSERT INTO HybridBoost VALUES (35, '29', '540 sensored', 10200, 'modified', 9, 2, 2, '');
INSERT INTO HybridBoost VALUES (36, '29', '540 sensored', 9180, 'modified', 10, 2, 2, '');
INSERT INTO HybridBoost VALUES (37, '29', '540 sensored', 8350, 'modified', 11, 3, 3, '');
INSERT INTO HybridBoost VALUES (38, '29', '540 sensored', 7650, 'modified', 12, 3, 3, '');
INSERT INTO HybridBoost VALUES (39, '29', '540 sensored', 7060, 'modified', 13, 4, 4, '');
INSERT INTO HybridBoost VALUES (40, '29', '540 sensored', 6120, 'modified', 15, 4, 4, '');
INSERT INTO HybridBoost VALUES (41, '29', '540 sensored', 5400, 'modified', 17, 6, 5, '');
INSERT INTO HybridBoost VALUES (42, '29', '540 sensored', 4830, 'modified', 19, 6, 6, '');
INSERT INTO HybridBoost VALUES (43, '29', '540 sensored', 4370, 'modified', 21, 7, 6, '');
INSERT INTO HybridBoost VALUES (44, '29', '540 sensored', 3990, 'modified', 23, 7, 7, '');
INSERT INTO HybridBoost VALUES (45, '29', '540 sensored', 3400, 'club', 27, 8, 7, '');
INSERT INTO HybridBoost VALUES (46, '29', '540 sensored', 2620, 'club', 35, 8, 8, '');
INSERT INTO HybridBoost VALUES (47, '29', '540 sensored', 2130, 'stock', 43, 8, 8, '');
INSERT INTO HybridBoost VALUES (48, '29', '540 sensored', 1800, 'stock', 51, 8, 9, '');

CREATE TABLE Firmware (
  proSum TEXT NOT NULL,    -- checksum of the build, four lowercase hex digits
  model TEXT NOT NULL,     -- model letter of the build: S, R or P
  name TEXT,
  version TEXT
);
CREATE INDEX FirmwareBySum ON Firmware (proSum);
-- the simulated ESCs' builds
INSERT INTO Firmware VALUES ('3a7f', 'P', 'Valkoran Pro', 'MOD1 V2.10');
INSERT INTO Firmware VALUES ('5c12', 'S', 'Ampliora Stock', 'STO0 V1.04');
INSERT INTO Firmware VALUES ('8d41', 'S', 'Valkoran Hybrid', 'STO1 V3.02');
INSERT INTO Firmware VALUES ('71c3', 'R', 'Ampliora Drift', 'DRI2 V1.00');
INSERT INTO Firmware VALUES ('3a11', 'P', 'Valkoran Club', 'MOD1 V2.00');
-- the demo firmware packages' builds
INSERT INTO Firmware VALUES ('3c32', 'P', 'Valkoran Pro', 'p-mod1 V2.30');
INSERT INTO Firmware VALUES ('9649', 'S', 'Valkoran Stock Hybrid', 's-sto1 V3.10');
INSERT INTO Firmware VALUES ('c900', 'R', 'Valkoran Drift', 'r-drift V1.20');
INSERT INTO Firmware VALUES ('3479', 'S', 'Valkoran Stock', 's-sto0 V1.10');
INSERT INTO Firmware VALUES ('f5bf', 'S', 'Valkoran Stock Club Race', 's-scr0 V2.20');
