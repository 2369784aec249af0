-- The reservation-book rules carry a version. Two screens of the program
-- administrator save them: each read the rules once and later sent its
-- whole copy back, so a rule saved from the other screen meanwhile was
-- overwritten without a word.
--
-- set_slot_rules now takes the version its caller read. The rules are
-- replaced only while that version is still the stored one, and the version
-- moves on by one; otherwise nothing changes and the reply carries what is
-- stored, so the caller shows the current rules instead of its stale copy:
--   {"saved": true,  "version": n}
--   {"saved": false, "version": n, "rules": {...}}
-- A call without a version saw none, and is answered as stale.

alter table public.app_settings add column slot_rules_version bigint not null default 0;

drop function public.set_slot_rules(jsonb);

create function public.set_slot_rules(p_rules jsonb, p_version bigint) returns jsonb
language plpgsql volatile security definer set search_path = '' as $$
declare
  v bigint;
  held jsonb;
begin
  perform private.require_role(array['sysadmin']);
  if p_rules is null or jsonb_typeof(p_rules) <> 'object' then
    raise exception using errcode = '22023', message = 'قواعد دفتر الحجز غير صحيحة';
  end if;
  -- A save racing another on the same version waits for its row lock, then
  -- finds the version moved and changes nothing.
  update public.app_settings
     set slot_rules = p_rules, slot_rules_version = slot_rules_version + 1
   where id = 1 and slot_rules_version = p_version
  returning slot_rules_version into v;
  if found then
    return jsonb_build_object('saved', true, 'version', v);
  end if;
  select s.slot_rules, s.slot_rules_version into held, v from public.app_settings s where s.id = 1;
  return jsonb_build_object('saved', false, 'version', coalesce(v, 0), 'rules', coalesce(held, '{}'::jsonb));
end $$;

revoke execute on function public.set_slot_rules(jsonb, bigint) from public, anon;
grant execute on function public.set_slot_rules(jsonb, bigint) to authenticated;
